// The frame of the dialogs of an I/O client's serial interfaces: the client's
// name and description on top, the interface's general fields, a page
// control with the "General" page of the kind and the "Port parameters" page,
// and OK's port checks, which show the port page on the control to mend.
#pragma once

#include <string>

#include "dialogs/common/form_presenter.h"
#include "setup/devices/interface_dialog.h"
#include "setup/toolkit/com_port_controls.h"

class CKC0_SO_InterfaceComPort;

class TSerialInterfaceDlg : public TFormPresenter, public IInterfaceDialog {
 public:
  static constexpr int kGeneralPage = 0;
  static constexpr int kPortPage = 1;

  // Interfaces without port parameters are not taken (the dialog edits none).
  void SetInterface(CKC0_SO_Interface* iface) override;
  CKC0_SO_InterfaceComPort* Interface() const { return m_iface; }

 protected:
  TSerialInterfaceDlg(std::string formName, std::string pageControl);

  // The read-only edits of the client's name and description, with labels.
  void AddClientFields(const char* nameEdit, const char* descriptionEdit);
  // The page control with its first page (filled by the caller next).
  void AddPages(const char* firstPage = "General");
  // The "Port parameters" page with the port controls, bound.
  void AddPortPage();
  void AddButtons(const char* ok, const char* cancel);

  // The client's name and description into their edits, the port controls
  // from the interface; then the general page with its focus.
  void LoadFrame();
  void ShowPage(int page);
  // Focuses the port number or host on the port page, else the control the
  // kind names.
  virtual void PageChange();
  virtual std::string GeneralFocus() const = 0;
  // The port checks; a refusal shows the port page with the control to mend
  // focused (and text 10300 for a port in use) and keeps the dialog open.
  bool AcceptPort(bool active);
  void StorePort();

 private:
  CKC0_SO_InterfaceComPort* m_iface = nullptr;
  std::string m_pages;
  std::string m_clientName;
  std::string m_clientDescription;
  CQX_ComPortControls m_port{*this};
};
