// TDaskModel: the crossbar control panel, the program's only form
// ("TForm_Main"). The operator types a camera, a monitor or a preset number on
// the digit pad (or the keys), switches the camera to the monitor, clears the
// monitor, calls the preset, drives pan, tilt, zoom and focus while a camera
// pad button is held and sends four function actions. It connects as a
// user-port client and only sends; every command is an action in its binary
// form. The server, the user and the password digest of the last successful
// connect are kept in the current user's registry (dask_registry.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/common/form_presenter.h"

namespace TaviAPI_Namespace {
class CTaviMessage;
}
class IDaskClientApi;
class TDaskRegistry;

class TDaskModel : public TFormPresenter {
 public:
  // The number fields that the digits fill.
  enum TField : int32_t { FieldMonitor = 0, FieldCamera = 1, FieldPreset = 2 };
  // Makes the action of a camera pad button for the camera.
  using TCameraAction = TaviAPI_Namespace::CTaviMessage* (*)(int32_t camera);

  explicit TDaskModel(IDaskClientApi& api);
  ~TDaskModel() override;

  int32_t SelectedField() const { return m_selectedField; }
  int32_t ClientHandle() const { return m_clientHandle; }
  // The digest for the next connect; empty after the password edit changed.
  const std::string& PasswordDigest() const { return m_passwordDigest; }
  // The user of the last successful connect; empty before it and while a connect runs.
  const std::string& ConnectedUser() const { return m_connectedUser; }

  // Reads the current key into the edits and the digest, or writes them there.
  void ExchangeSettings(bool write);
  // Appends the digit to the selected field; a full field starts over.
  void EnterDigit(char digit);
  // Fills the fields up with leading zeros to 4, 3 and 2 places.
  void PadNumbers();
  // Sends the action in its binary form while connected; releases it in every case.
  void SendAction(TaviAPI_Namespace::CTaviMessage* action);
  void SendCustomAction(int32_t number);
  void Disconnect();

 protected:
  void FormCreate() override;
  void FormClose() override;

 private:
  void BuildForm();
  void BindHandlers();

  void FormKeyPress(TFormEvent& event);
  void FormKeyUp(TFormEvent& event);
  void Lab_CamClick(const TFormEvent& event);
  void Btn_1Click(const TFormEvent& event);
  void SpeedButton1Click();
  void Btn_ClearMonClick();
  void Btn_PresetClick();
  void Btn_FPMouseDown(const TFormEvent& event);
  void Btn_FPMouseUp(const TFormEvent& event);
  void Btn_LMouseDown(const TFormEvent& event);
  void Btn_LMouseUp(const TFormEvent& event);
  void StartMovement(TCameraAction start);
  void StopMovement(TCameraAction stop);
  void Btn_ConnectClick();
  void Ed_PasswordChange();

  void SelectField(int32_t field);
  void TakeFocusAway();
  void ShowConnected(bool connected);
  int32_t FieldNumber(int32_t field) const;

  IDaskClientApi& m_api;
  int32_t m_selectedField = FieldMonitor;
  int32_t m_clientHandle = 0;
  std::string m_passwordDigest;
  std::string m_connectedUser;
  std::unique_ptr<TDaskRegistry> m_registry;  // from FormCreate until FormClose
};
