// A setup's tree read from and saved to a setup file, and cloned.
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/setup_file_stream.h"

void CPlxCommonRegistry::LoadFromSetupStream(CSetupFileInStream& stream, int32_t& content_tag, bool mark_modified) {
  const auto guard = LockSetup();
  LoadFromStream(stream, mark_modified ? Zantor::kRegLoadKeepMarks : 0);
  content_tag = stream.ContentTag();
  file_tag_ = content_tag;
  stream.CloseStream();
}

void CPlxCommonRegistry::LoadFromFile(const std::string& path, int32_t& content_tag, bool mark_modified) {
  CSetupFileInStream stream(path);
  LoadFromSetupStream(stream, content_tag, mark_modified);
  stream.Close();
}

void CPlxCommonRegistry::SaveToFile(const std::string& path, int32_t content_tag) {
  const auto guard = LockSetup();
  file_tag_ = content_tag;
  CSetupFileOutStream stream(path, content_tag);
  SaveToStream(stream, "/", 0);
  stream.Close();
}

void CPlxCommonRegistry::CloneTo(Zantor::TPlxRegistry* target, const char* path) {
  if (target == nullptr) return;
  CopyTreeByPath(*target, path == nullptr ? "" : path);
}
