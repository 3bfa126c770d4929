// The print jobs of TQtDialogServices: a QPainter on a QPrinter (the
// application's printer, or a PDF file), scaled to tenths of a millimetre
// from the top left corner of the printable area.
#include <QFont>
#include <QPainter>
#include <QPrinter>

#include <memory>
#include <stdexcept>

#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/host/qt_printer.h"

namespace {

class TQtPrintCanvas : public IPrintCanvas {
 public:
  // On the printer, or (own set) on the canvas's own printer.
  TQtPrintCanvas(const std::string& title, QPrinter& printer, std::unique_ptr<QPrinter> own = nullptr)
      : m_own(std::move(own)), m_printer(m_own ? *m_own : printer) {
    m_printer.setDocName(QString::fromStdString(title));
    m_printer.setCreator(QString::fromStdString(title));
    // The callers print their copies themselves.
    m_printer.setCopyCount(1);
    if (!m_painter.begin(&m_printer)) throw std::runtime_error("The printer could not start the print job.");
    const double scale = m_printer.resolution() / 254.0;
    m_painter.scale(scale, scale);
    m_painter.setPen(QPen(Qt::black, 0));
  }
  ~TQtPrintCanvas() override { m_painter.end(); }

  void NewPage() override { m_printer.newPage(); }
  void SetFont(const TPrintFont& font) override {
    QFont f(QString::fromStdString(font.Name));
    f.setPixelSize(font.Height);
    f.setBold(font.Bold);
    m_painter.setFont(f);
  }
  void Rectangle(int left, int top, int right, int bottom, std::optional<uint32_t> fill) override {
    const QRect rect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    if (fill) m_painter.fillRect(rect, QColor::fromRgb(static_cast<QRgb>(*fill)));
    m_painter.drawRect(rect);
  }
  void Line(int x1, int y1, int x2, int y2) override { m_painter.drawLine(x1, y1, x2, y2); }
  void Text(int x, int y, const std::string& text) override {
    m_painter.drawText(QRect(x, y, 100000, 100000), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       QString::fromStdString(text));
  }
  void WrappedText(int left, int top, int right, int bottom, const std::string& text) override {
    m_painter.drawText(QRect(QPoint(left, top), QPoint(right, bottom)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       QString::fromStdString(text));
  }

 private:
  std::unique_ptr<QPrinter> m_own;
  QPrinter& m_printer;
  QPainter m_painter;
};

}  // namespace

std::unique_ptr<IPrintCanvas> TQtDialogServices::BeginPrintJob(const std::string& title) {
  if (PrintToFile.empty()) return std::make_unique<TQtPrintCanvas>(title, ApplicationPrinter().Printer);
  auto file = std::make_unique<QPrinter>(QPrinter::HighResolution);
  file->setOutputFormat(QPrinter::PdfFormat);
  file->setOutputFileName(QString::fromStdString(PrintToFile));
  QPrinter& printer = *file;
  return std::make_unique<TQtPrintCanvas>(title, printer, std::move(file));
}
