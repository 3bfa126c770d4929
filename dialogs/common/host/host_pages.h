// THostPages: the widget of a page control whose tabs wrap into rows or look
// like flat buttons: rows of tabs above a tab widget whose own tab bar is
// hidden. The rows are laid out for the widget's width, each filled to it, the
// row of the current tab next to the pages; a click on a tab shows its page.
// Flat buttons show the current one pressed, over pages without a frame.
// The rows take the focus as a tab bar does (Tab, Left and Right); Ctrl+Tab
// and Ctrl+Shift+Tab step round the pages from the rows and from the pages'
// controls. To an assistive technology the rows are a page tab list of the
// pages' tabs, each with its caption and place.
#pragma once

#include <QTabWidget>
#include <QWidget>

class THostTabRows;

class THostPages : public QWidget {
 public:
  explicit THostPages(QWidget* parent);
  QTabWidget* Tabs() const { return m_tabs; }
  // The rows of tabs: the control's place in the window's Tab order.
  QWidget* TabRows() const;
  // Where the tab of the page lies in this widget; empty for a hidden page.
  QRect TabRect(int index) const;
  // The tabs' texts, visibility or enabling changed.
  void TabsChanged();
  // The rows of tabs shown, or only the pages (a notebook).
  void ShowTabs(bool shown);
  // Whether the tabs are drawn as flat buttons.
  void SetFlatButtons(bool flatButtons);

 protected:
  // The focus given to the control goes to its rows.
  void focusInEvent(QFocusEvent* event) override;

 private:
  QTabWidget* m_tabs;
  THostTabRows* m_rows;
};

// The widget of a page control of one row of tabs: a tab widget whose tab
// bar takes the focus (Tab, Left and Right) and whose Ctrl+Tab and
// Ctrl+Shift+Tab step round the visible, enabled pages, as the rows do.
QTabWidget* NewTabWidget(QWidget* parent);

// The widget that takes a page control's focus: its rows or its tab bar
// (none for a widget of another kind).
QWidget* TabsFocusWidget(QWidget* pageControl);

// The tab widget of a page control's widget (a THostPages or a QTabWidget).
QTabWidget* TabsOf(QWidget* pageControl);
