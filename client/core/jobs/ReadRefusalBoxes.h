#pragma once
// The program's answer to a refused read (client/core/requests/Requests.h): the server's text in
// the information box, on the main thread, once while the same text is waiting or shown.
namespace qv {

void InstallReadRefusalBoxes();
void RemoveReadRefusalBoxes();

}  // namespace qv
