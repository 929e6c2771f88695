/*
 * Lays out the main window's tree, splitter bar and browser in twips. resize sets all three from
 * the window's sizes and keeps the width and tree height. A splitter release or the tree toggle
 * then moves the bar and browser after the tree's new width.
 */
#include "dashboard/layout_calc.h"

#include <algorithm>
#include <cmath>

namespace dashboard {

namespace {
// Narrow windows would give negative sizes; they are held at 0.
double atLeast0(double v) { return std::max(0.0, v); }
}  // namespace

void LayoutCalc::resize(const LayoutInput& in) {
  width_ = in.width;
  // For example, scaleHeight 9000, unit frame 600 and status bar 300 give 9000-670-600-300+120 =
  // 7550 twips.
  treeHeight_ = atLeast0(in.scaleHeight - 670 - in.unitFrameHeight - in.statusBarHeight + 120);
  tree = {0, kBrowserTop, atLeast0(in.scaleWidth / 3 - 250), treeHeight_};
  bar = {atLeast0(tree.width - 100), kBrowserTop, 90, treeHeight_ + 100};
  browser = {tree.width, kBrowserTop, atLeast0(width_ - tree.width - 150), atLeast0(treeHeight_ + 20 - 380)};
  frmPieTop = browser.top + browser.height;
}

void LayoutCalc::placeAfterTree(double barLeft, double barHeight, double browserLeft) {
  bar.left = atLeast0(barLeft);
  bar.height = barHeight;
  browser.left = atLeast0(browserLeft);
  browser.width = atLeast0(width_ - tree.width - 150);
}

bool LayoutCalc::release(double x) {
  if (!pressed_) return false;
  pressed_ = false;
  double w = tree.width + x;
  // The width stays kMinTree from either window edge: tree 3000 with x -2500 gives 500, raised to
  // 1000.
  if (w < kMinTree)
    w = kMinTree;
  else if (w > width_ - kMinTree)
    w = width_ - kMinTree;
  tree.width = atLeast0(w);
  placeAfterTree(tree.width + 30, treeHeight_, tree.width + 100);
  return true;
}

void LayoutCalc::toggleTree() {
  if (treeHidden()) {
    tree.width = kShownTree;
    placeAfterTree(kShownBar, bar.height, kShownBrowser);
  } else {
    tree.width = 0;
    bar.left = 0;
    browser.left = 0;
    browser.width = atLeast0(width_ - 100);
  }
}


}  // namespace dashboard
