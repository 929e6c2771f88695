#pragma once
// The window skin control. The suite's skin files are a Windows-only format
// with no renderer here, so this control shows nothing: it keeps the last
// skin asked for and its option bits, which is all the callers read back.
// A window carries it as a child object named "SkinFramework1".

#include <QObject>
#include <string>

class QWidget;

namespace platform {

// Q_OBJECT matters: findChild<SkinControl*> must not take any other object
// that happens to carry the name.
class SkinControl : public QObject {
  Q_OBJECT
  Q_PROPERTY(int ApplyOptions READ ApplyOptions WRITE setApplyOptions)

 public:
  explicit SkinControl(QObject* parent = nullptr);
  void LoadSkin(const std::string& path, const std::string& scheme);
  void ApplyWindow(QWidget& window);
  int ApplyOptions() const { return options_; }
  void setApplyOptions(int v) { options_ = v; }

  const std::string& skinPath() const { return path_; }
  const std::string& scheme() const { return scheme_; }
  int loads() const { return loads_; }
  int applied() const { return applied_; }

 private:
  std::string path_, scheme_;
  int options_ = 0;
  int loads_ = 0;
  int applied_ = 0;
};

}  // namespace platform
