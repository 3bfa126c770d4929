/*
 * Measures the widgets of a shown window against the text and space they need and reports each
 * shortfall as a form, a control and a reason. A recursive walk collects the failures of one
 * window; the registry run shows form after form and joins their lists, and the comparison then
 * sets these against a list of known faults. The steps depend on order: layouts must be settled
 * before geometry is read, and the output folder must exist before pictures and reports are
 * written. Verdicts come back as text, empty when failures and list agree.
 */
#include "dialogs/common/qt_test_main/form_layout_check.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_shape.h"
#include "dialogs/common/host/host_support.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/scripted_dialog_services.h"

namespace {

// In pixels, applied to width and height separately: a form 8 off still passes, one 9 off fails.
constexpr int kSizeTolerance = 8;

std::string Size(const QSize& size) { return std::to_string(size.width()) + "x" + std::to_string(size.height()); }

std::string Quoted(const QString& text) { return "\"" + text.toStdString() + "\""; }

// A widget the window shows a control by: named by its control (the host's
// window knows which widget that is; a part of a control, such as an up-down
// control's arrows, is none).
bool IsControl(const QWidget* widget) {
  // Qt names its own inner widgets with the prefix "qt_", for example a scroll area's viewport, so
  // a name alone does not make a control. In a window that is no THostWindow, any other named
  // widget counts.
  const QString name = widget->objectName();
  if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) return false;
  const auto* host = dynamic_cast<const THostWindow*>(widget->window());
  if (!host) return true;
  return host->ControlWidget(name.toStdString()) == widget;
}

// The least height of a control without a layout whose height follows its
// width (a wrapping label) at its width.
int LeastHeightForWidth(const QWidget& control) { return control.heightForWidth(control.width()); }

// Lets every pending layout take its place and what the event loop has queued
// (a panel's new size reaching its form) run, as the user would see it.
void SettleLayouts(QWidget& window, bool events = true) {
  // One activated layout can resize a child whose own layout then asks for another pass, so a
  // single round may leave nested panels with old geometry. Without events only layout requests
  // are delivered, and timers and other queued work stay untouched.
  for (int pass = 0; pass < 4; ++pass) {
    if (events) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (window.layout()) window.layout()->activate();
  }
}

// Walks one window and gathers its failures. Controls and Pages call each other down the widget
// tree, while Control measures a single widget and hands it to the check for its kind. It keeps a
// reference to the window, which must outlive it.
class TWalk {
 public:
  TWalk(QWidget& window, std::string form, bool events) : m_window(window), m_form(std::move(form)), m_events(events) {}

  // Descends into unnamed widgets too, since a control may sit inside a plain container. Hidden
  // children are skipped with all they hold, which is why a page has to be turned to before it can
  // be walked.
  void Controls(QWidget& parent) {
    std::vector<QWidget*> shown;
    for (QObject* object : parent.children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (!child || child->isWindow() || child->isHidden() || !child->isVisible()) continue;
      if (IsControl(child)) {
        shown.push_back(child);
        Control(parent, *child);
      } else if (auto* radio = qobject_cast<QRadioButton*>(child); radio && IsControl(&parent)) {
        // The items of a radio group.
        Button(*radio, Name(parent) + "[" + radio->text().toStdString() + "]");
      }
      // A page control shows one page at a time, so plain recursion would miss the others; Pages
      // turns to each and calls back here.
      if (auto* pages = qobject_cast<QTabWidget*>(child))
        Pages(*pages);
      else
        Controls(*child);
    }
    // Compares each pair of direct siblings once: three controls give 0-1, 0-2 and 1-2. Their
    // rectangles share the parent's coordinates, and edges that merely touch do not intersect. The
    // backdrop test runs both ways because either of the two may be the drawing.
    for (size_t a = 0; a < shown.size(); ++a)
      for (size_t b = a + 1; b < shown.size(); ++b)
        if (Covered(*shown[a]).intersects(Covered(*shown[b])) && !OnBackdrop(*shown[a], *shown[b]) &&
            !OnBackdrop(*shown[b], *shown[a]))
          Fail(Name(*shown[a]), "overlaps " + Name(*shown[b]) + " (" + Rect(shown[a]->geometry()) + " and " +
                                    Rect(shown[b]->geometry()) + ")");
  }

  std::vector<TLayoutFailure> Failures;

 private:
  static std::string Name(const QWidget& widget) { return widget.objectName().toStdString(); }
  // A bevel that draws only its top line, across to its parent's edges.
  static bool IsTopLine(const QWidget& control) {
    const auto* shape = dynamic_cast<const THostShape*>(&control);
    return shape && shape->Shape() == TShapeKind::TopLine;
  }
  // What a control covers: a label without a ground of its own shows only its
  // text, a top-line bevel its line.
  static QRect Covered(const QWidget& control) {
    // Only the drawn line counts, taken as 2 pixels high, so controls lying below it within the
    // bevel's bounds are no overlap.
    if (IsTopLine(control)) return QRect(control.pos(), QSize(control.width(), 2));
    const auto* label = qobject_cast<const QLabel*>(&control);
    if (!label || label->autoFillBackground() || label->text().isEmpty() || !label->pixmap().isNull() ||
        label->wordWrap() || label->text().contains(QLatin1Char('\n')) || Qt::mightBeRichText(label->text()))
      return control.geometry();
    const QFontMetrics& metrics = label->fontMetrics();
    // With a buddy the ampersand marks the shortcut key and is not drawn; without one it appears
    // as a character and has to be measured.
    const QString text = label->buddy() ? QString(label->text()).remove(QLatin1Char('&')) : label->text();
    const QRect line = metrics.boundingRect(label->contentsRect(), static_cast<int>(label->alignment()), text);
    // The tight rectangle is relative to the baseline, so its top is usually negative; adding the
    // line's top and the ascent brings it into the label's coordinates. With a line top of 4, an
    // ascent of 12 and a tight top of -9, the ink starts at 7.
    const QRect ink = metrics.tightBoundingRect(text).translated(line.left(), line.top() + metrics.ascent());
    return ink.translated(control.pos());
  }
  // A control drawn on a shape or a picture that holds it whole (a label on a drawn monitor).
  static bool OnBackdrop(const QWidget& control, const QWidget& backdrop) {
    const auto* picture = qobject_cast<const QLabel*>(&backdrop);
    const bool drawing = dynamic_cast<const THostShape*>(&backdrop) || (picture && !picture->pixmap().isNull());
    // The backdrop has to hold the control whole; one that sticks out over its edge is still
    // reported as an overlap.
    return drawing && backdrop.geometry().contains(control.geometry());
  }
  static std::string Rect(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + Size(r.size());
  }
  void Fail(const std::string& control, const std::string& what) { Failures.push_back({m_form, control, what}); }

  void Control(QWidget& parent, QWidget& control) {
    const std::string name = Name(control);
    // A label that shows no text or picture (a coloured mark) needs no room.
    auto* label = qobject_cast<QLabel*>(&control);
    // Blank labels skip only the size test below; they must still lie inside their parent.
    const bool blank = label && label->text().isEmpty() && label->pixmap().isNull();
    // A widget without a recommended minimum returns an invalid size, and the comparison below
    // then leaves it out.
    QSize least = control.minimumSizeHint();
    // A control whose height follows its width needs the least height of its
    // width; a container of that kind is as whole as what it holds, which the
    // walk checks (its layout measures its preferred height for a width). So
    // are the pages of a page control.
    if (least.isValid() && control.hasHeightForWidth())
      least.setHeight(control.layout() ? 0 : LeastHeightForWidth(control));
    // An invalid size switches the minimum test off for the page control itself; its pages are
    // measured one by one in Pages.
    if (qobject_cast<QTabWidget*>(&control)) least = QSize();
    if (!blank && least.isValid() && (control.width() < least.width() || control.height() < least.height()))
      Fail(name, "is " + Size(control.size()) + ", less than its minimum size hint " + Size(least));
    // The geometry is in the parent's coordinates, hence the comparison with the parent's rect,
    // which starts at 0,0. A top-line bevel is exempt as it may run out to the edges.
    if (!IsTopLine(control) && !parent.rect().contains(control.geometry()))
      Fail(name, "lies outside its parent (" + Rect(control.geometry()) + " in " + Size(parent.size()) + ")");
    if (label)
      Label(*label);
    else if (auto* button = qobject_cast<QAbstractButton*>(&control))
      Button(*button, name);
    else if (auto* group = qobject_cast<QGroupBox*>(&control))
      Group(*group);
    if (auto* tree = qobject_cast<QTreeView*>(&control); tree && !tree->isHeaderHidden())
      Header(*tree->header(), name);
    if (auto* table = qobject_cast<QTableView*>(&control)) {
      if (table->horizontalHeader()->isVisible()) Header(*table->horizontalHeader(), name);
      if (table->verticalHeader()->isVisible()) Header(*table->verticalHeader(), name);
      Columns(*table, name);
    }
  }

  void Label(QLabel& label) {
    const QString text = label.text();
    // Font metrics would count the tags of rich text as visible characters, and a picture has no
    // caption to measure.
    if (text.isEmpty() || !label.pixmap().isNull() || Qt::mightBeRichText(text)) return;
    // The label's margin is taken off on all four sides: contents 100 wide with a margin of 4
    // leave 92 for the text.
    const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    if (label.wordWrap()) {
      // Wrapped text can always take more lines, so the height needed at the present width
      // decides, not the width of the caption.
      const int needed = label.heightForWidth(label.width());
      if (needed > label.height())
        Fail(Name(label), "its wrapped caption " + Quoted(text) + " needs " + std::to_string(needed) + " px of height, it has " +
                              std::to_string(label.height()));
      return;
    }
    const int flags = label.buddy() ? Qt::TextShowMnemonic : 0;
    const QSize needed = label.fontMetrics().size(flags, text);
    if (needed.width() > room.width() || needed.height() > room.height())
      Fail(Name(label), "its caption " + Quoted(text) + " needs " + Size(needed) + ", it has " + Size(room.size()));
  }

  // Also called for the items of a radio group, which have no control name of their own; the
  // caller passes one made from the group and the item's text.
  void Button(QAbstractButton& button, const std::string& name) {
    const QString text = button.text();
    if (text.isEmpty()) return;
    const QSize textSize = button.fontMetrics().size(Qt::TextShowMnemonic, text);
    int needed = textSize.width();
    QStyleOptionButton option;
    // The style works out the contents from this option, so it needs the button's real state, text
    // and icon; the resulting rectangle leaves out the check mark or the frame.
    option.initFrom(&button);
    option.text = text;
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QRect room;
    if (qobject_cast<QCheckBox*>(&button)) {
      room = button.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &button);
    } else if (qobject_cast<QRadioButton*>(&button)) {
      room = button.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &button);
    } else if (qobject_cast<QPushButton*>(&button)) {
      room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
      // Icon and text share the contents of a push button: a text of 60 beside an icon of 16 needs
      // 60 + 16 + 4 = 80 pixels.
      if (!button.icon().isNull()) needed += button.iconSize().width() + 4;
    } else if (auto* tool = qobject_cast<QToolButton*>(&button)) {
      // A tool button may place its text beside or under the icon, so its whole size is held
      // against its size hint instead of a contents rectangle.
      if (tool->width() < tool->sizeHint().width() || tool->height() < tool->sizeHint().height())
        Fail(name, "its caption " + Quoted(text) + " needs " + Size(tool->sizeHint()) + ", it has " + Size(tool->size()));
      return;
    } else {
      return;
    }
    if (needed > room.width() || textSize.height() > room.height())
      Fail(name, "its caption " + Quoted(text) + " needs " + std::to_string(needed) + "x" + std::to_string(textSize.height()) +
                     ", it has " + Size(room.size()));
  }

  void Group(QGroupBox& group) {
    const QString title = group.title();
    if (title.isEmpty()) return;
    const int needed =
        group.fontMetrics().size(Qt::TextShowMnemonic, title).width() + group.fontMetrics().horizontalAdvance(QLatin1Char(' '));
    if (needed > group.width())
      Fail(Name(group), "its title " + Quoted(title) + " needs " + std::to_string(needed) + " px, the group is " +
                            std::to_string(group.width()) + " wide");
  }

  void Header(QHeaderView& header, const std::string& name) {
    // The style keeps this margin on both sides of a caption: a text of 50 with a margin of 4
    // needs 58 pixels.
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const bool across = header.orientation() == Qt::Horizontal;
    int widest = 0;
    for (int section = 0; section < header.count(); ++section) {
      // A column of no width is one the form hides.
      if (header.isSectionHidden(section) || header.sectionSize(section) == 0) continue;
      const QString text = header.model()->headerData(section, header.orientation(), Qt::DisplayRole).toString();
      if (text.isEmpty()) continue;
      const int needed = header.fontMetrics().horizontalAdvance(text) + 2 * margin;
      widest = std::max(widest, needed);
      if (across && header.sectionSize(section) < needed)
        Fail(name, "its column " + Quoted(text) + " is " + std::to_string(header.sectionSize(section)) +
                       " px wide, its caption needs " + std::to_string(needed));
    }
    // Row captions share one column, so the widest decides and is reported once, whereas column
    // captions are judged section by section in the loop.
    if (!across && header.width() < widest)
      Fail(name, "its row captions need " + std::to_string(widest) + " px, their column is " + std::to_string(header.width()));
  }

  // A grid whose columns are wider than its cells' area hides some of them.
  void Columns(QTableView& table, const std::string& name) {
    // Looks at the scroll position alone: a grid wider than its view passes while its scroll bar
    // stands at 0.
    if (table.horizontalScrollBar()->value() != 0)
      Fail(name, "is scrolled sideways by " + std::to_string(table.horizontalScrollBar()->value()) +
                     " px: the start of its columns is hidden");
  }

  void Pages(QTabWidget& pages) {
    QTabBar* bar = pages.tabBar();
    if (bar->isVisible()) {
      // The tab bar shows its scroll arrows only when the tabs do not fit; one visible arrow is
      // enough, and the break keeps the second from reporting the same failure again.
      for (auto* arrow : bar->findChildren<QToolButton*>())
        if (arrow->isVisible()) {
          Fail(Name(pages), "its tabs do not fit its width of " + std::to_string(pages.width()) + " px");
          break;
        }
      for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) continue;
        const int needed = bar->fontMetrics().size(Qt::TextShowMnemonic, bar->tabText(i)).width();
        if (bar->tabRect(i).width() < needed)
          Fail(Name(pages), "its tab " + Quoted(bar->tabText(i)) + " is " + std::to_string(bar->tabRect(i).width()) +
                                " px wide, its caption needs " + std::to_string(needed));
      }
    }
    // Every page, turned to with the page control's signals held, so the form hears nothing.
    const int current = pages.currentIndex();
    // Returns the earlier blocking state, which is put back at the end, so signals the caller had
    // already blocked stay blocked.
    const bool blocked = pages.blockSignals(true);
    for (int i = 0; i < pages.count(); ++i) {
      if (!pages.isTabVisible(i)) continue;
      pages.setCurrentIndex(i);
      // A page gets its final geometry only after it is shown and laid out; measuring at once
      // could read sizes from before.
      SettleLayouts(m_window, m_events);
      QWidget* page = pages.widget(i);
      // The page's parent is the page control's inner stack, not the page control, so the bounds
      // test uses that parent.
      if (IsControl(page)) Control(*page->parentWidget(), *page);
      Controls(*page);
    }
    // Turned back while the signals are still blocked, so the return to the first page goes
    // unheard as well.
    pages.setCurrentIndex(current);
    pages.blockSignals(blocked);
    SettleLayouts(m_window, m_events);
  }

  QWidget& m_window;
  std::string m_form;
  bool m_events;  // whether settling runs what the event loop queued
};

// An empty name yields the folder itself, which the callers use to create it.
std::string BuildFile(const std::string& name) { return std::string(HALCYRA_FORM_LAYOUT_DIR) + "/" + name; }

}  // namespace

// Reads lines of a form name, a tab, a width and a height; the name may hold spaces because it
// ends at the tab. Lines that do not parse are passed over, a repeated name keeps its last size,
// and a file that cannot be opened gives an empty map, so no form is held to a design size.
std::map<std::string, QSize> DesignSizes(const std::string& path) {
  std::map<std::string, QSize> sizes;
  std::ifstream in(path.empty() ? std::string(HALCYRA_FORM_SIZES) : path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string form;
    int width = 0, height = 0;
    if (std::getline(fields, form, '\t') && fields >> width >> height) sizes[form] = QSize(width, height);
  }
  return sizes;
}

namespace {

// Settles first and tests visibility afterwards, because queued events may close the window.
// Hidden widgets would all be skipped by the walk, so a window that is not shown is reported as a
// failure rather than passing with nothing checked.
std::vector<TLayoutFailure> Check(QWidget& window, const std::string& form, QSize design, bool events) {
  SettleLayouts(window, events);
  TWalk walk(window, form, events);
  if (!window.isVisible()) {
    walk.Failures.push_back({form, "", "is not shown: nothing of it can be checked"});
    return walk.Failures;
  }
  if (design.isValid()) {
    const QVariant property = window.property(kDesignScaleProperty);
    // Windows without the property count as unscaled. A design of 400x300 at a scale of 1.25
    // expects 500x375, so with the tolerance a client width of 508 passes and 509 fails.
    const double scale = property.isValid() ? property.toDouble() : 1.0;
    const QSize expected(static_cast<int>(std::lround(design.width() * scale)),
                         static_cast<int>(std::lround(design.height() * scale)));
    // The client area lies below the menu bar.
    const QMenuBar* menu = window.layout() ? qobject_cast<const QMenuBar*>(window.layout()->menuBar()) : nullptr;
    // A visible menu bar takes its height from the window: 395 pixels with a menu bar of 20 leave
    // a client height of 375.
    const QSize client(window.width(), window.height() - (menu && menu->isVisible() ? menu->height() : 0));
    if (std::abs(client.width() - expected.width()) > kSizeTolerance ||
        std::abs(client.height() - expected.height()) > kSizeTolerance) {
      std::ostringstream what;
      what << "has a client area of " << Size(client) << ", its design size " << Size(design) << " times " << scale
           << " is " << Size(expected);
      walk.Failures.push_back({form, "", what.str()});
    }
  }
  walk.Controls(window);
  return walk.Failures;
}

}  // namespace

std::vector<TLayoutFailure> CheckFormLayout(QWidget& window, const std::string& form, QSize design) {
  return Check(window, form, design, true);
}

// Shows the forms one after another, hiding each before the next. Failures, boxes and a picture
// are taken per form, and an exception derived from std::exception while opening does not end the
// run.
std::vector<TLayoutFailure> CheckRegisteredForms(TFormRegistry& forms, const std::vector<std::string>& order) {
  TScriptedDialogServices dialogs;
  forms.CreateAll(order);
  const std::map<std::string, QSize> sizes = DesignSizes();
  std::vector<TLayoutFailure> failures;
  QDir().mkpath(QString::fromStdString(BuildFile("")));
  // A box that comes up while a form shows (an escaped error) is closed and named.
  std::vector<std::string> boxes;
  // A modal box runs its own event loop and would hold up the run for good; the timer still fires
  // inside that loop and closes it. The list of texts is declared before the timer and so outlives
  // the callback that refers to it.
  QTimer closer;
  closer.setInterval(50);
  QObject::connect(&closer, &QTimer::timeout, [&boxes] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text().toStdString());
      box->done(0);
    }
  });
  closer.start();
  for (TFormPresenter* form : forms.Forms()) {
    THostWindow& window = HostWindowOf(*form);
    try {
      window.Open();
    } catch (const std::exception&) {
      // A showing that asked for a dialog: the form is checked as it stands.
    }
    // The form's timers stay still (a send run would start from one); what the
    // showing queued runs first (a form may close itself); the window is
    // checked shown.
    for (auto& control : form->Form().Controls())
      if (control->Kind == TControlKind::Timer) static_cast<TTimerState&>(*control).Enabled = false;
    window.Push();
    SettleLayouts(window);
    // A form that closed itself while settling is shown again. The check below then runs without
    // queued events, so nothing still waiting can close it a second time.
    if (!window.isVisible()) window.show();
    const auto size = sizes.find(form->Name());
    for (TLayoutFailure& failure : Check(window, form->Name(), size == sizes.end() ? QSize() : size->second, false))
      failures.push_back(std::move(failure));
    // Emptied after each form, so a box is charged to the form during whose turn it came up.
    for (const std::string& text : boxes) failures.push_back({form->Name(), "", "showed a box: " + text});
    boxes.clear();
    window.grab().save(QString::fromStdString(BuildFile(form->Name() + ".png")));
    // The form may have ended its showing itself, so this is asked first; the picture is taken
    // before, while the window is still up.
    if (form->IsShowing()) form->EndShow();
    window.hide();
  }
  return failures;
}

// Matches failures by form and control only, not by their text: one listed pair covers several
// failures of that control, and a changed measurement does not make a known fault new.
std::vector<std::string> CompareWithKnownFaults(const std::string& program, const std::vector<TLayoutFailure>& failures,
                                                const std::vector<std::string>& forms) {
  std::set<std::pair<std::string, std::string>> known;
  std::ifstream in(HALCYRA_FORM_KNOWN_FAULTS);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Without a tab the whole line is the form's name and the control stays empty, the same key a
    // failure of the form itself carries.
    const size_t tab = line.find('\t');
    known.emplace(line.substr(0, tab), tab == std::string::npos ? std::string() : line.substr(tab + 1));
  }
  // Overwritten on each run with all failures, known ones included. A stream does not create
  // folders, so the callers make the folder beforehand.
  std::ofstream out(BuildFile(program + ".txt"));
  std::vector<std::string> verdict;
  std::set<std::pair<std::string, std::string>> seen;
  for (const TLayoutFailure& failure : failures) {
    out << failure.Text() << "\n";
    seen.emplace(failure.Form, failure.Control);
    if (!known.count({failure.Form, failure.Control})) verdict.push_back(failure.Text());
  }
  // The list may hold forms that were not part of this run; their entries must not count as gone,
  // so only the given forms are looked at.
  const std::set<std::string> checked(forms.begin(), forms.end());
  for (const auto& [form, control] : known)
    if (checked.count(form) && !seen.count({form, control}))
      verdict.push_back(form + ": " + (control.empty() ? std::string("(form)") : control) +
                        ": listed as a known fault, but drawn whole now (take it off the list)");
  return verdict;
}

std::string FormLayoutVerdict(const std::string& program, TFormRegistry& forms, const std::vector<std::string>& order) {
  // Has to come before the names are read, since this call creates the forms.
  const std::vector<TLayoutFailure> failures = CheckRegisteredForms(forms, order);
  std::vector<std::string> names;
  for (const TFormPresenter* form : forms.Forms()) names.push_back(form->Name());
  std::string lines;
  for (const std::string& line : CompareWithKnownFaults(program, failures, names)) lines += line + "\n";
  return lines;
}

std::string ShownFormVerdict(const std::string& record, QWidget& window, const std::string& form) {
  const std::map<std::string, QSize> sizes = DesignSizes();
  const auto size = sizes.find(form);
  // Needed here too, as this path does not pass through CheckRegisteredForms, which otherwise
  // makes the folder.
  QDir().mkpath(QString::fromStdString(BuildFile("")));
  const std::vector<TLayoutFailure> failures =
      CheckFormLayout(window, form, size == sizes.end() ? QSize() : size->second);
  window.grab().save(QString::fromStdString(BuildFile(form + ".png")));
  std::string lines;
  // Only this form is named as checked, so known faults of other forms are left alone.
  for (const std::string& line : CompareWithKnownFaults(record, failures, {form})) lines += line + "\n";
  return lines;
}

std::string ShownFormVerdict(QWidget& window) {
  // The object name serves as record and form name alike, so it must match the name used in the
  // design sizes and the known faults.
  const std::string form = window.objectName().toStdString();
  return ShownFormVerdict(form, window, form);
}
