#pragma once
// Joins the windows of the shell's modules to the main window's commands:
// settings, server tools, home page, about, upgrade log and online upgrade,
// the grid layout editor of every list, and the editors the pickers' add
// buttons open. Start-up calls it once, before the main window is made; a
// command whose window is registered here is enabled on the ribbon.
namespace qv {

void RegisterShellWindows();

}  // namespace qv
