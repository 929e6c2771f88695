#pragma once
// What the page writer needs from the window that shows its pages: the
// cancel flag, progress, a chance to let events run, and the members that
// remember the page last started. The writer itself never touches a widget.

#include <functional>
#include <string>
#include <vector>

namespace report {

class IPageHost {
 public:
  virtual ~IPageHost() = default;
  // Starts a page: clear the cancel flag, show progress and Cancel, disable
  // the tree. Returns false while another page is being written: the caller
  // must queue its request; the file is not touched.
  virtual bool beginPage() = 0;
  // Records the account, caption and leaf flag of the page just started
  // (FCuenta, FTitulo, FEsHoja), whichever window asked for it.
  virtual void recordPage(const std::string& cuenta, const std::string& titulo, bool esHoja) = 0;
  // Whether the chart has accounts below `cuenta` ("" is the whole chart),
  // for the size messages' advice; false where the host cannot tell.
  virtual bool accountsBelow(const std::string& /*cuenta*/) { return false; }
  virtual bool cancelled() = 0;
  // Percentage of the current loop, fractional part kept.
  virtual void progress(double percent) = 0;
  // Lets queued events run (Cancel button, repaint).
  virtual void yield() = 0;
  // The page is finished, cancelled or abandoned: the host is no longer busy.
  // The display is left alone (the window restores it on its page's load).
  virtual void endPage() {}
};

// A host without a window: never cancels, records what it is told. Tests use
// it to cancel at a given row and to count steps.
class RecordingPageHost : public IPageHost {
 public:
  bool beginPage() override {
    if (busy) return false;
    busy = true;
    cancelFlag = false;
    ++pagesBegun;
    return true;
  }
  void recordPage(const std::string& cuenta, const std::string& titulo, bool esHoja) override {
    FCuenta = cuenta;
    FTitulo = titulo;
    FEsHoja = esHoja;
  }
  bool accountsBelow(const std::string& cuenta) override {
    accountsAsked.push_back(cuenta);
    return withAccountsBelow;
  }
  bool cancelled() override {
    ++cancelChecks;
    if (cancelAtCheck > 0 && cancelChecks >= cancelAtCheck) cancelFlag = true;
    return cancelFlag;
  }
  void progress(double percent) override { progressValues.push_back(percent); }
  void yield() override {
    ++yields;
    if (onYield) onYield();
  }
  void endPage() override {
    busy = false;
    ++pagesEnded;
  }

  std::string FCuenta, FTitulo;
  bool FEsHoja = false;
  bool withAccountsBelow = false;          // what accountsBelow answers
  std::vector<std::string> accountsAsked;  // the accounts it was asked about
  bool busy = false;
  bool cancelFlag = false;
  int cancelAtCheck = 0;   // > 0: the n-th cancel check (1-based) finds the flag set
  int cancelChecks = 0;
  int yields = 0;
  int pagesBegun = 0, pagesEnded = 0;
  std::vector<double> progressValues;
  std::function<void()> onYield;
};

}  // namespace report
