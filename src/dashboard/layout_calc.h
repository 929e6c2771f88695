#pragma once
// The main window's horizontal arrangement of tree, splitter bar and browser,
// in twips, from the window's sizes and the calculator's own state (never
// read back from the widgets, which report their own rounding). The window
// converts to pixels when it applies the result.

#include "platform/twips.h"

namespace dashboard {

struct TwipsRect {
  double left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

struct LayoutInput {
  double scaleWidth = 0;       // client width
  double scaleHeight = 0;      // client height, status bar included
  double width = 0;            // outer width of the window
  double unitFrameHeight = 0;  // the business-unit frame
  double statusBarHeight = 0;
};

class LayoutCalc {
 public:
  static constexpr double kBrowserTop = 840;
  static constexpr double kMinTree = 1000;
  static constexpr double kShownTree = 3585, kShownBar = 3525, kShownBrowser = 3645;

  // Every resize puts the tree back to a third of the width less 250.
  void resize(const LayoutInput& in);
  // Splitter: a press on the bar, then its release `x` twips from the bar's
  // left edge (negative to the left). A release without a press does nothing.
  void press() { pressed_ = true; }
  bool release(double x);
  // The tree panel's toggle: hides a shown tree, shows a hidden one.
  void toggleTree();
  bool treeHidden() const { return tree.width == 0; }

  TwipsRect tree, bar, browser;
  double frmPieTop = 0;

 private:
  void placeAfterTree(double barLeft, double barHeight, double browserLeft);
  double width_ = 0;
  double treeHeight_ = 0;
  bool pressed_ = false;
};

// Pixels for twips at the given dots per inch.
using platform::pxToTwips;
using platform::twipsToPx;

}  // namespace dashboard
