#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

// A scrolling line of text drawn as lime dots on a black board, like an LED ticker.
// It scrolls only while shown, so a hidden about box costs nothing.
class LedLine : public QWidget {
    Q_OBJECT
public:
    explicit LedLine(const QString& text, QWidget* parent = nullptr);

    int Offset() const { return offset_; }
    bool IsScrolling() const { return ticker_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Step();
    bool IsLit(int column, int row) const;

    QImage glyphs_;  // the text rendered once, one image pixel per LED
    QTimer ticker_;
    int offset_ = 0;
};
