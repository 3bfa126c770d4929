#include "opc/opc_registration.h"

#include <vector>

#include "compat/com/com_iids.h"
#include "framework/base/registry.h"
#include "framework/base/text_convert.h"
#include "opc/opc_driver.h"
#include "opc/opc_helpers.h"
#include "opc/opc_interfaces.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {

constexpr uint32_t kAccess = Zantor::kKeyWrite | Zantor::kKeyQueryValue;

Zantor::TWindowsRegistry ClassesRoot() { return Zantor::TWindowsRegistry(Zantor::kClassesRoot, kAccess); }

void TraceLine(const std::string& text) {
  if (TraceLifecycle()) Trace("APP", text);
}

// The categories taken by the vendor record, with their version words.
std::vector<std::pair<CATID, const char*>> ImplementedCategories(const TOPCVendorRecord& vendor) {
  std::vector<std::pair<CATID, const char*>> list;
  if (vendor.ImplementsDA10) list.emplace_back(opc_ids::CATID_OPCDAServer10, "1.0");
  if (vendor.ImplementsDA20) list.emplace_back(opc_ids::CATID_OPCDAServer20, "2.0");
  if (vendor.ImplementsDA30) list.emplace_back(opc_ids::CATID_OPCDAServer30, "3.0");
  return list;
}

CATEGORYINFO Category(const CATID& id, const char16_t* description) {
  CATEGORYINFO info{};
  info.catid = id;
  info.lcid = 0x409;
  for (size_t i = 0; description[i] != 0 && i < 127; ++i) info.szDescription[i] = description[i];
  return info;
}

ICatRegister* CreateCategoriesManager(HRESULT* hr) {
  ICatRegister* manager = nullptr;
  *hr = CoCreateInstance(com_ids::CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                         com_ids::IID_ICatRegister, reinterpret_cast<void**>(&manager));
  return Failed(*hr) ? nullptr : manager;
}

}  // namespace

TOPCApplicationRecord BuiltInApplicationRecord() {
  return TOPCApplicationRecord{kOPCApplicationId, "TAVISERVER.EXE", u"Quandrel HALCYRA server", "TAVISERVER",
                               std::string(), "C:\\HALCYRA\\TAVISERVER.EXE CONSOLE"};
}

TOPCClassRecord BuiltInClassRecord() {
  return TOPCClassRecord{kOPCServerClassId, "Quandrel.HALCYRA.OPC", "1", u"Quandrel HALCYRA OPC server"};
}

TOPCVendorRecord BuiltInVendorRecord() { return TOPCVendorRecord{u"Quandrel GmbH", false, true, true}; }

void RegisterOPCApplication(const TOPCApplicationRecord& app, const TOPCClassRecord& cls,
                            const TOPCVendorRecord& vendor) {
  TraceLine("Register OPC application keys");
  const Zantor::TWindowsRegistry reg = ClassesRoot();
  const std::string app_id = GuidToAnsiString(app.AppId);
  const std::string clsid = GuidToAnsiString(cls.ClassId);
  const std::u16string wide_class_description = cls.ClassDescription;
  const std::string versioned = cls.ProgId + "." + cls.ProgIdVersion;
  const std::string app_key = "AppID\\" + app_id;
  const std::string class_key = "CLSID\\" + clsid;
  const bool service = !app.ServiceName.empty();
  const std::string parameter = app.ServiceParameter.value_or(std::string());
  if (!app.ExeName.empty()) reg.WriteString("AppID\\" + app.ExeName, "AppId", app_id);
  reg.WriteWideString(Zantor::AnsiToWide(app_key), u"", app.AppDescription);
  reg.WriteString(app_key, "LocalServer32", app.CommandLine);
  if (service) {
    reg.WriteString(app_key, "LocalService", app.ServiceName);
    reg.WriteString(app_key, "ServiceParameter", parameter);
  }
  reg.WriteWideString(Zantor::AnsiToWide(class_key), u"", wide_class_description);
  reg.WriteString(class_key, "AppId", app_id);
  if (service) {
    reg.WriteString(class_key, "LocalService", app.ServiceName);
    reg.WriteString(class_key, "ServiceParameter", parameter);
    reg.WriteString(class_key, "ThreadingModel", "both");
  }
  reg.WriteString(class_key + "\\LocalServer32", "", app.CommandLine);
  reg.WriteString(class_key + "\\LocalServer32", "ThreadingModel", "both");
  reg.WriteString(class_key + "\\ProgID", "", versioned);
  reg.WriteString(class_key + "\\VersionIndependentProgID", "", cls.ProgId);
  reg.WriteWideString(Zantor::AnsiToWide(cls.ProgId), u"", wide_class_description);
  reg.WriteString(cls.ProgId + "\\CurVer", "", versioned);
  reg.WriteWideString(Zantor::AnsiToWide(versioned), u"", wide_class_description);
  reg.WriteString(versioned + "\\CLSID", "", clsid);
  reg.WriteWideString(Zantor::AnsiToWide(versioned + "\\OPC\\Vendor"), u"", vendor.VendorName);

  TraceLine("Register OPC application classes");
  HRESULT hr;
  ICatRegister* manager = CreateCategoriesManager(&hr);
  if (manager == nullptr) {
    TraceError("APP", "Cannot create instance of ICatRegister!" + CodeSuffix(hr));
    TraceError("APP", "Cannot register OPC common categories!");
    TraceError("APP", "Cannot register HALCYRA OPC implementation!");
    return;
  }
  CATEGORYINFO categories[3] = {
      Category(opc_ids::CATID_OPCDAServer10, u"OPC Data Access Servers Version 1.0"),
      Category(opc_ids::CATID_OPCDAServer20, u"OPC Data Access Servers Version 2.0"),
      Category(opc_ids::CATID_OPCDAServer30, u"OPC Data Access Servers Version 3.0"),
  };
  hr = manager->RegisterCategories(3, categories);
  if (Failed(hr)) TraceError("APP", "Cannot register OPC common categories!" + CodeSuffix(hr));
  std::vector<CATID> ids;
  for (const auto& [id, version] : ImplementedCategories(vendor)) {
    TraceLine(std::string("Registering HALCYRA OPC DA ") + version + " server");
    ids.push_back(id);
  }
  if (!ids.empty()) {
    hr = manager->RegisterClassImplCategories(cls.ClassId, static_cast<uint32_t>(ids.size()), ids.data());
    if (Failed(hr)) TraceError("APP", "Cannot register HALCYRA OPC implementation!" + CodeSuffix(hr));
  }
  manager->Release();
}

void UnregisterOPCApplication(const TOPCApplicationRecord& app, const TOPCClassRecord& cls,
                              const TOPCVendorRecord& vendor) {
  TraceLine("Unregister OPC application classes");
  HRESULT hr;
  ICatRegister* manager = CreateCategoriesManager(&hr);
  if (manager == nullptr) {
    TraceError("APP", "Cannot create instance of ICatRegister!" + CodeSuffix(hr));
    TraceError("APP", "Cannot unregister HALCYRA OPC implementation!");
  } else {
    std::vector<CATID> ids;
    for (const auto& [id, version] : ImplementedCategories(vendor)) {
      TraceLine(std::string("Unregistering HALCYRA OPC DA ") + version + " server");
      ids.push_back(id);
    }
    if (!ids.empty()) {
      hr = manager->UnRegisterClassImplCategories(cls.ClassId, static_cast<uint32_t>(ids.size()), ids.data());
      if (Failed(hr)) TraceError("APP", "Cannot unregister HALCYRA OPC implementation!" + CodeSuffix(hr));
    }
    manager->Release();
  }
  TraceLine("Unregister OPC application keys");
  const Zantor::TWindowsRegistry reg = ClassesRoot();
  const std::string app_key = "AppID\\" + GuidToAnsiString(app.AppId);
  if (!app.ExeName.empty()) reg.DeleteKey("AppID\\" + app.ExeName, 0);
  for (const char* value : {"LocalServer32", "LocalServiceX", "LocalService", "ServiceParameter", "RunAs"}) {
    reg.DeleteValue(app_key, value);
  }
  reg.DeleteKey("CLSID\\" + GuidToAnsiString(cls.ClassId), 0);
  reg.DeleteKey(cls.ProgId, 0);
  reg.DeleteKey(cls.ProgId + "." + cls.ProgIdVersion, 0);
}

void SetConsoleActivation(const GUID& app_id) {
  const Zantor::TWindowsRegistry reg = ClassesRoot();
  const std::string app_key = "AppID\\" + GuidToAnsiString(app_id);
  reg.DeleteValue(app_key, "LocalService");
  reg.WriteString(app_key, "RunAs", "Interactive User");
}

void SetServiceActivation(const GUID& app_id) {
  const Zantor::TWindowsRegistry reg = ClassesRoot();
  const std::string app_key = "AppID\\" + GuidToAnsiString(app_id);
  reg.WriteString(app_key, "LocalService", "TAVISERVER");
  reg.DeleteValue(app_key, "RunAs");
}

}  // namespace opc

namespace Zantor {

InitializeCom::InitializeCom() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_SPEED_OVER_MEMORY)) {}

InitializeCom::~InitializeCom() {
  if (result_ != S_OK) return;
  try {
    CoUninitialize();
  } catch (...) {
  }
}

}  // namespace Zantor
