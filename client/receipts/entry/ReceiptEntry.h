#pragma once
// Registers the receipt entry with the shell: the ribbon command 收据开单
// (B_Y_NewYmx) opens TFrm_AA_ModalAdd1 and restarts an open one for a copy;
// the receipt edit hook opens TFrm_AA_ModalEdit1; the entry's copy callbacks
// take over a copied receipt or a reminder.
namespace qv {

void RegisterReceiptEntry();

}  // namespace qv
