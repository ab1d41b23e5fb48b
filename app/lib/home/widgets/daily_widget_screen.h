// The expression of the day (DailyAlar, a tap opens its details sheet) and the proverb
// of the day (DailyKic), each the scrolling content of a daily card box, and the small
// synonym and antonym tags of the expression card.
#pragma once

#include "lib/home/widgets/home_card.h"
#include "lib/models/expression.h"
#include "lib/models/proverb.h"

#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// "syn" or "ant", a blank and the text on a rounded box in the colour at 10%.
class _MiniTag : public QWidget {
    Q_OBJECT
public:
    _MiniTag(QString text, QString label, QColor color, QWidget *parent = nullptr);

    // What the tag reads: "syn " or "ant " followed by its text.
    QString shownText() const;
    const QColor &color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont tagFont() const;
    QString m_text;
    QString m_label;
    QColor m_color;
};

namespace home {

// Lays its children out in rows, centred, wrapping where the width ends.
class WrapRow : public QWidget {
    Q_OBJECT
public:
    WrapRow(int spacing, int runSpacing, QWidget *parent = nullptr);
    void addWidget(QWidget *child);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool apply) const;
    QList<QWidget *> m_children;
    int m_spacing, m_runSpacing;
};

// The content of a daily card: a column of painted texts and gaps.
class DailyCardContent : public QWidget {
    Q_OBJECT
public:
    explicit DailyCardContent(QWidget *parent = nullptr);
    // The texts shown, in order, by their object names.
    QList<PaintedText *> texts() const;
    PaintedText *text(const QString &objectName) const;

protected:
    PaintedText *addText(const QString &objectName, const QString &text, PaintedText::Look look);
    void addGap(int height);
    QVBoxLayout *column() const { return m_column; }

private:
    QVBoxLayout *m_column;
};

// A text of a daily card: every "/n" two line breaks, every palochka "l".
QString cleanDailyText(QString text);

} // namespace home

class DailyAlar : public home::DailyCardContent {
    Q_OBJECT
public:
    explicit DailyAlar(std::shared_ptr<Expression> expression, QWidget *parent = nullptr);

    const std::shared_ptr<Expression> &expression() const { return m_expression; }
    // Compact when the second translation or the example is missing.
    bool isCompact() const;
    QList<_MiniTag *> tags() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Enter or Space opens the details, as a tap does; the focus shows as a ring.
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<Expression> m_expression;
};

class DailyKic : public home::DailyCardContent {
    Q_OBJECT
public:
    explicit DailyKic(std::shared_ptr<Proverb> proverb, QWidget *parent = nullptr);
    const std::shared_ptr<Proverb> &proverb() const { return m_proverb; }

private:
    std::shared_ptr<Proverb> m_proverb;
};
