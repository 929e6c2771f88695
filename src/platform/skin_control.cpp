/*
 * Records the last skin path and scheme asked for and counts loads and window applications;
 * nothing is drawn.
 */
#include "platform/skin_control.h"

namespace platform {

SkinControl::SkinControl(QObject* parent) : QObject(parent) { setObjectName("SkinFramework1"); }

void SkinControl::LoadSkin(const std::string& path, const std::string& scheme) {
  path_ = path;
  scheme_ = scheme;
  ++loads_;
}

void SkinControl::ApplyWindow(QWidget&) { ++applied_; }

}  // namespace platform
