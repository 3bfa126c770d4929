// The dialogs of an I/O client's interfaces, one per interface type: the I/O
// client dialog hands each the interface before it shows it.
#pragma once

#include <cstdint>

class CKC0_SO_Interface;

class IInterfaceDialog {
 public:
  virtual ~IInterfaceDialog() = default;
  virtual void SetInterface(CKC0_SO_Interface* iface) = 0;
};

// The form name of the dialog of an interface type; none for types without one.
const char* InterfaceDialogName(int32_t type);
