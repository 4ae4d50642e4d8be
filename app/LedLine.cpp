#include "app/LedLine.h"

#include "app/Look.h"

#include <QPainter>

namespace {
constexpr int kDotPitch = 3;     // pixels from one LED to the next
constexpr int kBoardRows = 9;    // LED rows; the text is rendered this many pixels high
constexpr int kStepMs = 60;
constexpr int kGapColumns = 24;  // dark columns between the end of the text and its next pass
constexpr int kLitGrey = 100;    // a rendered pixel at least this bright lights its LED

QImage RenderGlyphs(const QString& text)
{
    QFont small(QStringLiteral("Monospace"));
    small.setPixelSize(kBoardRows - 1);
    small.setStyleStrategy(QFont::NoAntialias);
    const int width = QFontMetrics(small).horizontalAdvance(text) + kGapColumns;
    QImage glyphs(width, kBoardRows, QImage::Format_Grayscale8);
    glyphs.fill(Qt::black);
    QPainter painter(&glyphs);
    painter.setFont(small);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, width, kBoardRows), Qt::AlignLeft | Qt::AlignVCenter, text);
    return glyphs;
}
}  // namespace

LedLine::LedLine(const QString& text, QWidget* parent) : QWidget(parent), glyphs_(RenderGlyphs(text))
{
    setFixedHeight(kBoardRows * kDotPitch + 2);
    ticker_.setInterval(kStepMs);
    connect(&ticker_, &QTimer::timeout, this, &LedLine::Step);
}

void LedLine::Step()
{
    offset_ = (offset_ + 1) % glyphs_.width();
    update();
}

bool LedLine::IsLit(int column, int row) const
{
    const int source = (column + offset_) % glyphs_.width();
    return qGray(glyphs_.pixel(source, row)) > kLitGrey;
}

void LedLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), look::kBlack);
    const QColor dark = look::kLime.darker(400);
    const int columns = width() / kDotPitch;
    for (int row = 0; row < kBoardRows; ++row) {
        for (int column = 0; column < columns; ++column) {
            painter.fillRect(column * kDotPitch + 1, row * kDotPitch + 1, kDotPitch - 1, kDotPitch - 1,
                             IsLit(column, row) ? look::kLime : dark);
        }
    }
}

void LedLine::showEvent(QShowEvent* event)
{
    ticker_.start();
    QWidget::showEvent(event);
}

void LedLine::hideEvent(QHideEvent* event)
{
    ticker_.stop();
    QWidget::hideEvent(event);
}
