#include "dialogs/common/host/host_outlook.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace {

const QColor kGray(128, 128, 128);

QColor ButtonFace(const QWidget* widget) { return widget->palette().color(QPalette::Button); }
QColor ButtonShadow(const QWidget* widget) { return widget->palette().color(QPalette::Dark); }

}  // namespace

TOutlookButton::TOutlookButton(QWidget* parent) : QWidget(parent) {
  resize(32, 32);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
}

void TOutlookButton::SetDown(bool down) {
  if (down == m_down) return;
  m_down = down;
  update();
}

void TOutlookButton::SetPicture(const QPixmap& picture) {
  m_picture = picture;
  update();
}

void TOutlookButton::SetCaption(const QString& caption) {
  m_caption = caption;
  update();
}

void TOutlookButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width(), h = height();
  painter.fillRect(rect(), kGray);
  QColor topLeft, bottomRight;
  switch (m_hotState) {
    case 0:
      topLeft = ButtonFace(this);
      bottomRight = Qt::black;
      break;
    case 2:
      topLeft = Qt::black;
      bottomRight = ButtonFace(this);
      break;
    default:
      topLeft = m_down ? QColor(Qt::black) : ButtonShadow(this);
      bottomRight = m_down ? ButtonFace(this) : ButtonShadow(this);
      break;
  }
  painter.setPen(topLeft);
  painter.drawLine(0, 0, w - 1, 0);
  painter.drawLine(0, 0, 0, h - 1);
  painter.setPen(bottomRight);
  painter.drawLine(w - 1, h - 1, 0, h - 1);
  painter.drawLine(w - 1, h - 1, w - 1, 0);
  if (!m_picture.isNull()) {
    // White is the picture's transparent colour.
    QPixmap picture = m_picture;
    picture.setMask(picture.createMaskFromColor(Qt::white));
    painter.drawPixmap((w - picture.width()) / 2, 2, picture);
  }
  painter.setPen(Qt::white);
  const QFontMetrics metrics(font());
  if (metrics.horizontalAdvance(m_caption) < w - 4) {
    const int top = h - metrics.height() - 4;
    painter.drawText(QRect(0, top, w, metrics.height()), Qt::AlignHCenter | Qt::AlignTop, m_caption);
  } else {
    const int top = m_picture.height() + 2;
    painter.drawText(QRect(0, top, w - 4, h - 2 - top), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_caption);
  }
}

void TOutlookButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_down = m_check ? !m_down : true;
  m_hotState = m_down ? 2 : 0;
  repaint();
  if (OnChange) {
    m_inEvent = true;
    try {
      OnChange();
    } catch (...) {
      m_inEvent = false;
      throw;
    }
    m_inEvent = false;
  }
}

void TOutlookButton::mouseReleaseEvent(QMouseEvent*) {}

void TOutlookButton::mouseMoveEvent(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  // Negative coordinates, taken as unsigned 16-bit values, lie outside.
  const auto x = static_cast<uint16_t>(position.x());
  const auto y = static_cast<uint16_t>(position.y());
  if (x < width() && y < height()) {
    if (!m_down && m_hotState != 0) {
      m_hotState = 0;
      repaint();
    }
    if (mouseGrabber() != this) grabMouse();
  } else {
    LeaveHot();
  }
}

void TOutlookButton::leaveEvent(QEvent*) {
  // Where the platform gives no capture, leaving the button still ends its hot state.
  if (m_hotState == 0) LeaveHot();
}

void TOutlookButton::LeaveHot() {
  m_hotState = 1;
  if (mouseGrabber() == this) releaseMouse();
  repaint();
}

TOutlookPanel::TOutlookPanel(QWidget* parent) : QWidget(parent) {}

void TOutlookPanel::SetThickBorder(bool thick) {
  if (thick == m_thickBorder) return;
  m_thickBorder = thick;
  update();
}

void TOutlookPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width(), h = height();
  painter.fillRect(rect(), kGray);
  if (m_thickBorder) {
    painter.setPen(kGray);
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, 0, 0, h - 1);
    painter.setPen(Qt::black);
    painter.drawLine(1, 1, w - 1, 1);
    painter.drawLine(1, 1, 1, h - 1);
  } else {
    painter.setPen(Qt::black);
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, 0, 0, h - 1);
  }
  painter.setPen(Qt::white);
  painter.drawLine(w - 1, h - 1, -1, h - 1);
  painter.drawLine(w - 1, h - 1, w - 1, -1);
  if (m_thickBorder) {
    painter.setPen(ButtonFace(this));
    painter.drawLine(w - 2, h - 2, 0, h - 2);
    painter.drawLine(w - 2, h - 2, w - 2, 0);
  }
}

TButtonPanel::TButtonPanel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setAutoFillBackground(true);
}

void TButtonPanel::SetText(const QString& text) {
  m_text = text;
  update();
}

void TButtonPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::ButtonText));
  painter.drawText(rect(), Qt::AlignCenter, m_text);
}

void TButtonPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) OnClick();
}

TOutlookSheet::~TOutlookSheet() { delete m_header.data(); }

void TOutlookSheet::SetPanel(QWidget* panel) {
  m_panel = panel;
  if (panel) {
    delete m_header.data();
    m_header = new TButtonPanel(&m_bar);
    m_header->OnClick = [this] {
      const int before = m_bar.ActivePanel();
      m_bar.SetActivePanel(m_index);
      if (m_bar.ActivePanel() != before && m_bar.OnActivePanelChange) m_bar.OnActivePanelChange();
    };
    m_header->setFixedHeight(22);
    m_header->SetText(m_caption);
    m_header->show();
    panel->setParent(&m_bar);
  } else {
    delete m_header.data();
  }
  m_bar.Arrange();
}

void TOutlookSheet::SetCaption(const QString& caption) {
  m_caption = caption;
  if (m_header) m_header->SetText(caption);
}

TOutlookSheet& TSheetList::Add() {
  m_sheets.push_back(std::make_unique<TOutlookSheet>(m_owner, Count()));
  return *m_sheets.back();
}

TOutlookPanel1::TOutlookPanel1(QWidget* parent) : TOutlookPanel(parent), m_sheets(*this) {}

TOutlookPanel1::~TOutlookPanel1() = default;

void TOutlookPanel1::SetActivePanel(int v) {
  if (v == m_activePanel) return;
  const int count = m_sheets.Count();
  if (v != -1 && v < count && v >= 0) {
    if (QWidget* panel = m_sheets.Sheet(v).Panel()) {
      panel->raise();
      panel->show();
    }
    if (m_activePanel >= 0)
      if (QWidget* former = m_sheets.Sheet(m_activePanel).Panel()) {
        former->lower();
        former->hide();
      }
  }
  if (v >= -1 && v < count) {
    m_activePanel = v;
    Arrange();
  }
}

void TOutlookPanel1::Arrange() {
  const int count = m_sheets.Count();
  if (count == 0) return;
  const int w = width(), h = height();
  const int last = m_activePanel < 0 ? count - 1 : m_activePanel;
  int y = 1;
  for (int i = 0; i <= last; ++i)
    if (TButtonPanel* header = m_sheets.Sheet(i).Header()) {
      header->setGeometry(1, y, w - 2, header->height());
      y += header->height();
    }
  int bottom = h - 1;
  for (int i = count - 1; i > last; --i)
    if (TButtonPanel* header = m_sheets.Sheet(i).Header()) {
      bottom -= header->height();
      header->setGeometry(1, bottom, w - 2, header->height());
    }
  if (m_activePanel >= 0)
    if (QWidget* panel = m_sheets.Sheet(m_activePanel).Panel()) panel->setGeometry(1, y, w - 2, bottom - y);
}

void TOutlookPanel1::resizeEvent(QResizeEvent* event) {
  TOutlookPanel::resizeEvent(event);
  Arrange();
}

void TOutlookPanel1::showEvent(QShowEvent* event) {
  TOutlookPanel::showEvent(event);
  Arrange();
}
