// One dictionary candidate of the scanner's result: the Chechen word, its Russian
// translation (both as plain text) and, for the best match, the label that found it
// with its score. Painted in one piece; a click anywhere calls the tap callback.
#pragma once

#include "lib/object_scanner/models/dict_entry.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class ScanResultCard : public QWidget {
    Q_OBJECT
public:
    ScanResultCard(DictEntry entry, bool isBestMatch, std::function<void()> onTap, QWidget *parent = nullptr);

    const DictEntry &entry() const { return m_entry; }
    bool isBestMatch() const { return m_isBestMatch; }
    // What the card shows, as plain text.
    QString chechenText() const { return m_che; }
    QString russianText() const { return m_ru; }
    // The score as shown in the pill ("88%"); empty on other cards than the best.
    QString scoreText() const;
    // The Russian lines as drawn at the given width (at most two, the last one cut).
    QStringList russianLines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr int kPadding = 16;
    static constexpr int kRadius = 14;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont fontOf(int pixelSize, bool bold) const;
    int labelRowHeight() const;

    DictEntry m_entry;
    bool m_isBestMatch;
    std::function<void()> m_onTap;
    QString m_che;
    QString m_ru;
};

// Dark scheme: the page background is dark.
bool isDarkScheme(const QWidget *widget);
