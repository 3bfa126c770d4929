// The fifteen exports of libTaviCondition.so. Each runs its body on the one
// process-wide handler; an exception becomes one ERROR line of the debug
// output (source "COND") and the result false.
#include <string>
#include <thread>
#include <vector>

#include "condition/TaviCondition.h"
#include "condition/condition_document.h"
#include "condition/condition_handler.h"
#include "framework/base/debug_out.h"
#include "framework/base/exception.h"

// C linkage keeps the names unmangled for lookup, and default visibility exports them even in a
// build that hides symbols.
#define TAVICONDITION_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Templates, callbacks and event states persist here between calls. The Initialize and
// Deinitialize exports just write a debug line and leave this object as it is.
TTaviConditionHandler handler;

// Texts in and out are UTF-8, the system code page.
std::string ToInternalText(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

void LogFailure(const char* export_name, const std::string& text) {
  {
    // The inner block destroys the line object before the thread yields.
    Zantor::DebugOut line("COND", Zantor::kDebugOutError, Zantor::kOutputDebugWindow);
    line << "TaviCondition: " << export_name << text;
  }
  std::this_thread::yield();
}

// Keeps C++ exceptions from crossing the C interface. The body returns nothing, so true means just
// that it ran to its end without throwing. An exception that is neither a ZantorException nor a C
// string, such as std::bad_alloc, is logged as " c++!".
template <class Body>
bool Guarded(const char* export_name, Body body) {
  try {
    body();
    return true;
  } catch (const Zantor::ZantorException& error) {
    LogFailure(export_name, std::string(" ") + error.what());
  } catch (const char* text) {
    LogFailure(export_name, std::string(" ") + (text != nullptr ? text : ""));
  } catch (...) {
    LogFailure(export_name, " c++!");
  }
  return false;
}

// Problems in the document do not make the result false: they are lines of the report text, which
// the reader fills first and the handler's import can extend. The report callback runs last, so it
// sees both sets of lines, and it is not called when either step throws.
bool Import(const char* export_name, const char* document, TTaviConditionTextCallback report, uintptr_t user,
            const TTaviConditionCallbacks& callbacks) {
  return Guarded(export_name, [&] {
    std::string text;
    TTaviConditionTemplates templates;
    ReadConditionDocument(templates, ToInternalText(document), text);
    handler.Import(templates, text, callbacks);
    // The pointer refers to a local string and is valid during the callback only; the length
    // leaves out the terminating null.
    if (report != nullptr) report(user, text.c_str(), static_cast<int32_t>(text.size()));
  });
}

}  // namespace

TAVICONDITION_EXPORT bool TaviConditionInitialize(void) {
  return Guarded("TaviConditionInitialize", [] { Zantor::OutputDebugText(std::string_view("TaviConditionInitialize\n")); });
}

TAVICONDITION_EXPORT bool TaviConditionDeinitialize(void) {
  return Guarded("TaviConditionDeinitialize",
                 [] { Zantor::OutputDebugText(std::string_view("TaviConditionDeinitialize\n")); });
}

TAVICONDITION_EXPORT bool TaviConditionImport(const char* document, TTaviConditionTextCallback report, uintptr_t user) {
  // Uses the callbacks last stored by TaviConditionSetCallbacks.
  return Import("TaviConditionImport", document, report, user, handler.Callbacks());
}

TAVICONDITION_EXPORT bool TaviConditionImportWithCallbacks(const char* document, TTaviConditionTextCallback report,
                                                           uintptr_t user, const TTaviConditionCallbacks* callbacks) {
  // Null here means a set with no callbacks at all, not the stored set that TaviConditionImport
  // uses.
  static const TTaviConditionCallbacks kNone{};
  return Import("TaviConditionImportWithCallbacks", document, report, user, callbacks != nullptr ? *callbacks : kNone);
}

TAVICONDITION_EXPORT bool TaviConditionExport(TTaviConditionTextCallback callback, uintptr_t user) {
  return Guarded("TaviConditionExport", [&] {
    std::string text;
    WriteConditionDocument(handler.Templates(), text);
    // As with the import report, the callback must copy the text if it needs it later.
    if (callback != nullptr) callback(user, text.c_str(), static_cast<int32_t>(text.size()));
  });
}

TAVICONDITION_EXPORT bool TaviConditionSetCallbacks(const TTaviConditionCallbacks* callbacks) {
  // The struct is copied, so the caller's own may go away after the call, but whatever its user
  // value refers to must stay valid. Null resets the stored set to empty.
  return Guarded("TaviConditionSetCallbacks", [&] { handler.Callbacks() = callbacks != nullptr ? *callbacks : TTaviConditionCallbacks{}; });
}

TAVICONDITION_EXPORT bool TaviConditionEnumerate(uintptr_t user, TTaviConditionEnumerateCallback callback) {
  return Guarded("TaviConditionEnumerate", [&] {
    // A missing callback is no failure: the result is still true.
    if (callback == nullptr) return;
    for (const TTaviConditionTemplate& condition : handler.Templates()) {
      // Gathers pointers to the instance names, which the callback may use during its call only. A
      // template without instances is reported too, with count 0 and a null array.
      std::vector<const char*> names;
      for (const TTaviConditionCondition& instance : condition.instance_conditions) names.push_back(instance.name.c_str());
      callback(user, condition.name.c_str(), static_cast<int32_t>(names.size()), names.empty() ? nullptr : names.data());
    }
  });
}

TAVICONDITION_EXPORT bool TaviConditionCheck(void) {
  return Guarded("TaviConditionCheck", [] { handler.Check(); });
}

TAVICONDITION_EXPORT bool TaviConditionDeleteInstances(const char* template_name) {
  return Guarded("TaviConditionDeleteInstances", [&] { handler.DeleteInstances(ToInternalText(template_name)); });
}

TAVICONDITION_EXPORT bool TaviConditionAddInstance(const char* template_name, const char* instance_name, uint32_t count,
                                                   const TTaviConditionReplacement* replacements) {
  return Guarded("TaviConditionAddInstance", [&] {
    // An unknown template name makes the handler throw a C string, which Guarded logs and turns
    // into false.
    handler.AddInstance(ToInternalText(template_name), ToInternalText(instance_name), count, replacements);
  });
}

TAVICONDITION_EXPORT bool TaviConditionQueryTemplate(uintptr_t user, const char* template_name,
                                                     TTaviConditionRowCallback callback) {
  return Guarded("TaviConditionQueryTemplate", [&] {
    // Called back for each row the handler produces. The pointer array is rebuilt per row and dies
    // with it, so the callback has to copy what it keeps. Without a callback the query still runs
    // and its rows are dropped.
    handler.QueryTemplate(ToInternalText(template_name), [&](const std::vector<std::string>& row) {
      if (callback == nullptr) return;
      std::vector<const char*> texts;
      for (const std::string& text : row) texts.push_back(text.c_str());
      callback(user, static_cast<int32_t>(texts.size()), texts.data());
    });
  });
}

TAVICONDITION_EXPORT bool TaviConditionDisableTemplate(const char* name) {
  return Guarded("TaviConditionDisableTemplate", [&] { handler.DisableTemplate(ToInternalText(name)); });
}

TAVICONDITION_EXPORT bool TaviConditionDisableInstance(const char* name) {
  return Guarded("TaviConditionDisableInstance", [&] { handler.DisableInstance(ToInternalText(name)); });
}

TAVICONDITION_EXPORT bool TaviConditionSetMrvEventState(uint32_t count, const TTaviEventStateUpdate* states) {
  // A count of 0 or a null array changes nothing and still gives true. States may arrive before
  // the import that needs them, since the table remembers them.
  return Guarded("TaviConditionSetMrvEventState", [&] { handler.MrvEvents().SetStates(count, states); });
}

TAVICONDITION_EXPORT bool TaviConditionSetPlavikEventState(uint32_t count, const TTaviEventStateUpdate* states) {
  // This is a separate table, so an event of the same name among the Mrv events is not touched.
  return Guarded("TaviConditionSetPlavikEventState", [&] { handler.PlavikEvents().SetStates(count, states); });
}
