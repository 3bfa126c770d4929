/*
 * Builds and runs the common frame of a serial interface dialog. A derived constructor adds the
 * client fields, the general page, the port page and the buttons in turn; activation then calls
 * LoadFrame, and OK calls AcceptPort before StorePort. The port controls hold the edited values in
 * between, and StorePort hands them to the interface.
 */
#include "setup/devices/serial_interface_dialog.h"

#include <utility>

#include "setup/devices/list_dialog_support.h"
#include "setup/devices/port_page.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setupmodel/client_setup.h"

TSerialInterfaceDlg::TSerialInterfaceDlg(std::string formName, std::string pageControl)
    : TFormPresenter(std::move(formName)), m_pages(std::move(pageControl)) {
  TFormState& f = Form();
  f.Border = TBorderStyle::Dialog;
  f.Position = TFormPosition::OwnerCenter;
  InstallDialogKeyHandlers(*this);
  On(m_pages, TEventKind::Change, [this](TFormEvent&) { PageChange(); });
}

// Null or an interface of another kind leaves m_iface null; LoadFrame and StorePort then skip the
// port, and AcceptPort returns false.
void TSerialInterfaceDlg::SetInterface(CKC0_SO_Interface* iface) {
  m_iface = dynamic_cast<CKC0_SO_InterfaceComPort*>(iface);
}

void TSerialInterfaceDlg::AddClientFields(const char* nameEdit, const char* descriptionEdit) {
  TFormState& f = Form();
  m_clientName = nameEdit;
  m_clientDescription = descriptionEdit;
  ::AddClientFields(f, nameEdit, descriptionEdit);
}

void TSerialInterfaceDlg::AddPages(const char* firstPage) {
  Form().Add<TPageControlState>(m_pages);
  AddCaptioned<TTabSheetState>(Form(), "TSGeneral", m_pages.c_str(), firstPage);
}

// Call after AddPages: the sheet has to be the second one for kPortPage, which is 1, to mean this
// page.
void TSerialInterfaceDlg::AddPortPage() {
  AddCaptioned<TTabSheetState>(Form(), "TabSheet_ComPort", m_pages.c_str(), "Port parameters");
  AddPortControls(Form(), "TabSheet_ComPort", true);
  BindPortControls(*this, m_port, true);
}

void TSerialInterfaceDlg::AddButtons(const char* ok, const char* cancel) {
  TFormState& f = Form();
  AddCaptioned<TButtonState>(f, ok, "", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(f, cancel, "", "Cancel").ModalResult = ModalResult::Cancel;
  f.CancelButton = cancel;
}

// Needs a fully built object, since PageChange calls the pure virtual GeneralFocus; do not call it
// from this class's constructor. ShowPage just sets the index, so PageChange follows to place the
// focus.
void TSerialInterfaceDlg::LoadFrame() {
  CKC0_SO_Client* client = CurrentIOClient();
  if (!client && m_iface) client = m_iface->GetClient();
  TFormState& f = Form();
  f.Get<TEditState>(m_clientName).Text = client ? client->GetName() : std::string();
  f.Get<TEditState>(m_clientDescription).Text = client ? client->GetDescription() : std::string();
  if (m_iface) m_port.Load(m_iface->Port());
  ShowPage(kGeneralPage);
  PageChange();
}

void TSerialInterfaceDlg::ShowPage(int page) { Form().Get<TPageControlState>(m_pages).ActivePage = page; }

void TSerialInterfaceDlg::PageChange() {
  if (Form().Get<TPageControlState>(m_pages).ActivePage == kPortPage) {
    m_port.FocusFirst();
  } else {
    Focus(GeneralFocus());
  }
}

bool TSerialInterfaceDlg::AcceptPort(bool active) {
  return m_iface && AcceptPortInput(*this, m_port, *m_iface, active, m_pages, kPortPage);
}

void TSerialInterfaceDlg::StorePort() {
  if (m_iface) m_port.Store(m_iface->Port());
}
