// The parts of the scanner's result view: the "BETA" badge beside the title, the
// photograph and the label chips.
#pragma once

#include "lib/object_scanner/widgets/scan_look.h"

#include <QFontMetrics>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <vector>

// A badge "BETA" beside the title.
class BetaBadge : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override;

protected:
    QFont badgeFont() const;
    void paintEvent(QPaintEvent *) override;
};

// The photograph, cropped to fill its box, with rounded corners.
class PhotoView : public QWidget {
public:
    PhotoView(const QString &path, QSize fixed, QWidget *parent);
    bool hasPicture() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage m_image;
};

// Label chips, wrapped onto rows.
class LabelChips : public QWidget {
public:
    enum class Look { Tinted, Outlined };
    LabelChips(QStringList texts, Look look, Qt::Alignment align, QWidget *parent);
    const QStringList &texts() const { return m_texts; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    static constexpr int kGap = 8;
    static constexpr int kPadX = 10;
    QFont chipFont() const { return scan_look::pixelFont(this, 12); }
    int chipHeight() const { return QFontMetrics(chipFont()).height() + 10; }
    int chipWidth(const QString &text) const { return std::min(QFontMetrics(chipFont()).horizontalAdvance(text) + 2 * kPadX + 4, std::max(40, width())); }
    std::vector<std::vector<int>> layoutRows(int width) const;

    QStringList m_texts;
    Look m_look;
    Qt::Alignment m_align;
};
