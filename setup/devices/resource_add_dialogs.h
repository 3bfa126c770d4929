// Small modal forms that ask the parameters of a run of new resources; the
// calling interface dialog fills them, shows them and reads them back. They
// check nothing themselves beyond the common OK check.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/common/form_presenter.h"

// "New video input", "New video output", "New input contact", "New output
// contact" and "New illuminator": From, Count, PGlobalID, Name1, Name2.
class TNewResourceDlg : public TFormPresenter {
 public:
  struct TLook {
    const char* FormName;
    const char* Caption;
    const char* Group;
    const char* Ok;
    const char* Cancel;
    int MaxCount;  // the top of From and Count
  };
  explicit TNewResourceDlg(const TLook& look);

  int From() const;
  int Count() const;
  int PGlobalID() const;
  std::string Name1() const;
  std::string Name2() const;
  // The caller's fill before showing.
  void Fill(int from, int count, int globalID, const std::string& name1, const std::string& name2);

 private:
  void OkClick();
};

class TNewVideoInputDlg : public TNewResourceDlg {
 public:
  TNewVideoInputDlg();
};
class TNewVideoOutputDlg : public TNewResourceDlg {
 public:
  TNewVideoOutputDlg();
};
class TNewInputContactDlg : public TNewResourceDlg {
 public:
  TNewInputContactDlg();
};
class TNewOutputContactDlg : public TNewResourceDlg {
 public:
  TNewOutputContactDlg();
};
class TNewIlluminatorDlg : public TNewResourceDlg {
 public:
  TNewIlluminatorDlg();
  // The proposed local id into From, the proposed global id, a count of 1.
  void SetUp(int localID, int globalID);
};

// "New video sensor": the first motion-detector number, their count, the
// global id of the video input to link and the kind (Single, Multiplex).
class TAddVideoSensorDlg : public TFormPresenter {
 public:
  TAddVideoSensorDlg();
  void FormActivate() override;
  int VMDNr() const;
  int Count() const;
  int GlobalID() const;
  bool Multiplex() const;

 private:
  void OkClick();
};

// "New MDask VS": a block of four keys counted down from a local id; the name
// follows the local id.
class TAddMDaskDlg : public TFormPresenter {
 public:
  TAddMDaskDlg();
  void FormActivate() override;
  void SetUp(int localID, int globalID, const std::string& baseName);
  int LocalID() const;
  int GlobalID() const;
  std::string Name() const;

 private:
  void ShowName();
  void OkClick();
  std::string m_baseName;
};

// The name of a block of keys for the local id's text: the base name, or the
// base name, "." and the block's number counted down from 999 by fours.
std::string MDaskBlockName(const std::string& baseName, const std::string& localIDText);
