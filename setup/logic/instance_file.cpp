#include "setup/logic/instance_file.h"

#include "compat/text_file.h"

TInstanceFile TInstanceFile::FromFile(const std::string& path, size_t limit, const TDelimitedFormat& format) {
  std::string text;
  compat::TextRefusal refusal = compat::ReadTextFile(path, limit, text, true);
  // A file that does not open has no lines, as an empty one.
  if (refusal == compat::TextRefusal::kUnreadable) refusal = compat::TextRefusal::kNone;
  return Made(format, refusal, limit, std::move(text));
}

TInstanceFile TInstanceFile::FromBytes(std::string_view bytes, size_t limit, const TDelimitedFormat& format) {
  std::string text;
  const compat::TextRefusal refusal =
      bytes.size() > limit ? compat::TextRefusal::kTooLarge : compat::DecodeText(bytes, text, true);
  return Made(format, refusal, limit, std::move(text));
}

TInstanceFile TInstanceFile::Made(const TDelimitedFormat& format, compat::TextRefusal refusal, size_t limit,
                                  std::string text) {
  TInstanceFile file(format);
  if (refusal == compat::TextRefusal::kNone) {
    file.Take(std::move(text));
  } else {
    file.m_outcome = TOutcome::Refused;
    file.m_refusal = compat::TextRefusalText(refusal, limit);
  }
  return file;
}

void TInstanceFile::Take(std::string text) {
  m_text = std::move(text);
  std::string_view line;
  if (!NextTextLine(m_text, m_pos, line)) return;
  if (line.find('\0') != std::string_view::npos) {
    m_outcome = TOutcome::Refused;
    m_refusal = compat::NulLineText(1);
    return;
  }
  m_header = SplitDelimited(line, m_format);
  m_outcome = m_header.empty() ? TOutcome::NoHeader : TOutcome::Read;
}

bool TInstanceFile::NextRow(std::vector<std::string>& fields) {
  if (m_outcome != TOutcome::Read) return false;
  std::string_view line;
  while (NextTextLine(m_text, m_pos, line)) {
    ++m_line;
    if (line.find('\0') != std::string_view::npos) {
      m_refusedRows.push_back(compat::NulLineText(m_line));
      continue;
    }
    fields = SplitDelimited(line, m_format);
    if (!fields.empty()) return true;
  }
  return false;
}
