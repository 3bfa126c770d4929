// THostPages: the widget of a page control whose tabs wrap into rows or look
// like flat buttons: rows of tabs above a tab widget whose own tab bar is
// hidden. The rows are laid out for the widget's width, each filled to it, the
// row of the current tab next to the pages; a click on a tab shows its page.
// Flat buttons show the current one pressed, over pages without a frame.
#pragma once

#include <QTabWidget>
#include <QWidget>

class THostTabRows;

class THostPages : public QWidget {
 public:
  explicit THostPages(QWidget* parent);
  QTabWidget* Tabs() const { return m_tabs; }
  // Where the tab of the page lies in this widget; empty for a hidden page.
  QRect TabRect(int index) const;
  // The tabs' texts, visibility or enabling changed.
  void TabsChanged();
  // The rows of tabs shown, or only the pages (a notebook).
  void ShowTabs(bool shown);
  // Whether the tabs are drawn as flat buttons.
  void SetFlatButtons(bool flatButtons);

 private:
  QTabWidget* m_tabs;
  THostTabRows* m_rows;
};

// The tab widget of a page control's widget (a THostPages or a QTabWidget).
QTabWidget* TabsOf(QWidget* pageControl);
