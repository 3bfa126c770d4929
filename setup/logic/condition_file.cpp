/*
 * Turns a file or a byte buffer into checked condition text or a reason for refusal. FromFile
 * reads and passes on to FromBytes, which decodes and leaves the content checks to Take; the first
 * failed check settles the outcome.
 */
#include "setup/logic/condition_file.h"

#include <cerrno>
#include <exception>

#include "compat/file_util.h"
#include "compat/text_file.h"
#include "framework/base/string_icless.h"
#include "framework/base/xml_node.h"

namespace {

constexpr const char* kConditionList = "condition-list";

}  // namespace

TConditionFile TConditionFile::FromFile(const std::string& path, size_t limit) {
  TConditionFile file;
  std::string bytes;
  switch (compat::ReadFileLimited(path, limit, &bytes)) {
    case compat::LimitedRead::kTooLarge: file.m_outcome = TOutcome::TooLarge; return file;
    case compat::LimitedRead::kFailed:
      // errno has to be picked up right after the failed read, before another call can overwrite
      // it.
      file.Refuse(compat::TextRefusalText(compat::TextRefusal::kUnreadable, limit, errno));
      return file;
    case compat::LimitedRead::kRead: break;
  }
  return FromBytes(bytes, limit);
}

TConditionFile TConditionFile::FromBytes(std::string_view bytes, size_t limit) {
  TConditionFile file;
  // A size equal to the limit still passes.
  if (bytes.size() > limit) {
    file.m_outcome = TOutcome::TooLarge;
    return file;
  }
  std::string text;
  const compat::TextRefusal refusal = compat::DecodeText(bytes, text, false);
  if (refusal != compat::TextRefusal::kNone) {
    file.Refuse(compat::TextRefusalText(refusal, limit));
    return file;
  }
  file.Take(std::move(text));
  return file;
}

void TConditionFile::Refuse(std::string why) {
  m_outcome = TOutcome::Refused;
  m_refusal = std::move(why);
  m_text.clear();
}

// Success only stores the text, as the outcome starts out as Read. The cheap checks come before
// the parser.
void TConditionFile::Take(std::string text) {
  if (text.empty()) return Refuse("The file is empty.");
  // A NUL would cut the document short wherever it is handed on.
  if (const size_t line = compat::FirstLineWithNul(text)) return Refuse(compat::NulLineText(line));
  // The engine's own parser: what it refuses would leave no conditions.
  Zantor::XMLTree tree;
  try {
    tree.Parse(text);
  } catch (const std::exception& error) {
    return Refuse(std::string("The file is no XML document: ") + error.what());
  } catch (...) {
    // Catches what is thrown without deriving from std::exception, so that no parser error leaves
    // the import.
    return Refuse("The file is no XML document.");
  }
  const std::string root = tree.GetRootNode()->GetName();
  // Case does not matter: "Condition-List" passes too.
  if (!Zantor::TextEqualsICase(root, kConditionList))
    return Refuse("The file holds no condition list: its root element is '" + root + "', '" + kConditionList +
                  "' expected.");
  m_text = std::move(text);
}
