// The widgets of a navigation bar: TOutlookButton (a large picture button
// with its caption), TOutlookPanel (a gray panel with a sunken border),
// TButtonPanel (a sheet's header), TOutlookSheet and TSheetList (the sheets of
// a bar) and TOutlookPanel1 (the bar: headers of the sheets up to the active
// one at the top, the others at the bottom, the active sheet's panel between).
// They paint themselves; the host binds them to their state records.
#pragma once

#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TOutlookButton : public QWidget {
 public:
  explicit TOutlookButton(QWidget* parent = nullptr);

  bool Down() const { return m_down; }
  void SetDown(bool down);
  const QPixmap& Picture() const { return m_picture; }
  void SetPicture(const QPixmap& picture);
  const QString& Caption() const { return m_caption; }
  void SetCaption(const QString& caption);
  bool Check() const { return m_check; }
  void SetCheck(bool check) { m_check = check; }
  // 0 the mouse is over the button, 1 normal, 2 pressed.
  int HotState() const { return m_hotState; }
  // Set while OnChange runs.
  bool InEvent() const { return m_inEvent; }
  std::function<void()> OnChange;

  QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void LeaveHot();

  bool m_down = false;
  bool m_check = false;
  bool m_inEvent = false;
  int m_hotState = 1;
  QPixmap m_picture;
  QString m_caption;
};

class TOutlookPanel : public QWidget {
 public:
  explicit TOutlookPanel(QWidget* parent = nullptr);
  bool ThickBorder() const { return m_thickBorder; }
  void SetThickBorder(bool thick);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_thickBorder = false;
};

// A sheet's header: a raised panel with its text centred; a click runs OnClick.
class TButtonPanel : public QFrame {
 public:
  explicit TButtonPanel(QWidget* parent = nullptr);
  const QString& Text() const { return m_text; }
  void SetText(const QString& text);
  bool ThickBorder = false;  // kept; the header paints without it
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString m_text;
};

class TOutlookPanel1;

class TOutlookSheet {
 public:
  TOutlookSheet(TOutlookPanel1& bar, int index) : m_bar(bar), m_index(index) {}
  ~TOutlookSheet();
  TOutlookSheet(const TOutlookSheet&) = delete;
  TOutlookSheet& operator=(const TOutlookSheet&) = delete;

  QWidget* Panel() const { return m_panel.data(); }
  // With a panel: a header of height 22 on the bar whose click makes the
  // sheet active, and the panel placed on the bar; none frees the header.
  void SetPanel(QWidget* panel);
  const QString& Caption() const { return m_caption; }
  void SetCaption(const QString& caption);
  TButtonPanel* Header() const { return m_header.data(); }
  int Index() const { return m_index; }
  // Its display name.
  QString DisplayName() const { return m_caption; }

 private:
  TOutlookPanel1& m_bar;
  const int m_index;
  QPointer<QWidget> m_panel;
  QPointer<TButtonPanel> m_header;
  QString m_caption;
};

class TSheetList {
 public:
  explicit TSheetList(TOutlookPanel1& owner) : m_owner(owner) {}
  TOutlookPanel1& Owner() const { return m_owner; }
  TOutlookSheet& Add();
  int Count() const { return static_cast<int>(m_sheets.size()); }
  TOutlookSheet& Sheet(int index) const { return *m_sheets.at(static_cast<size_t>(index)); }

 private:
  TOutlookPanel1& m_owner;
  std::vector<std::unique_ptr<TOutlookSheet>> m_sheets;
};

class TOutlookPanel1 : public TOutlookPanel {
 public:
  explicit TOutlookPanel1(QWidget* parent = nullptr);
  ~TOutlookPanel1() override;

  int ActivePanel() const { return m_activePanel; }
  // v from -1 to the sheet count less one: v's panel comes to the front and
  // shows, the former one's goes to the back and hides (not for -1), and the
  // bar arranges. Other values change nothing.
  void SetActivePanel(int v);
  TSheetList& Sheets() { return m_sheets; }
  // Places the headers and the active panel.
  void Arrange();
  // Runs after a header's click changed the active sheet.
  std::function<void()> OnActivePanelChange;
  static constexpr int kBorderWidth = 2;

  QSize sizeHint() const override { return {std::max(minimumWidth(), 64), 200}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  TSheetList m_sheets;
  int m_activePanel = -1;
};
