// The expression and the proverb of the day: every document of "dailyNotifications",
// read anew whenever the widget is built again (shown, theme, interface language or
// width changed). A read asked for while one runs is merged into one more read after
// it, whose result is the one shown; the previous cards stay on screen meanwhile.
#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

class DailyWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardHeight = 250;
    static constexpr int kLoadingHeight = 200;

    explicit DailyWidget(QWidget *parent = nullptr);

    enum class Shown { Loading, Failed, Cards };
    Shown shown() const { return m_shown; }
    // The number of documents last shown, and how many reads were made.
    int documentCount() const { return m_documentCount; }
    int readCount() const { return m_reads; }
    bool isReading() const { return m_reading; }
    // The card boxes shown, in order (each holds a DailyAlar or a DailyKic).
    QList<QWidget *> cardBoxes() const;

    // Asks for a read (merged with one that runs).
    void refresh();

signals:
    // A result or a failure is on screen.
    void shownChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static QCoro::Task<> read(QPointer<DailyWidget> self);
    void showDocuments(const QList<QVariantMap> &documents);
    void showFailure();
    void _buildDesktopRow(const QList<QWidget *> &cards);
    void _buildMobileCarousel(const QList<QWidget *> &cards);

    QStackedWidget *m_stack;
    QWidget *m_loading;
    QWidget *m_failed;
    QWidget *m_cards = nullptr;
    Shown m_shown = Shown::Loading;
    int m_documentCount = 0;
    int m_reads = 0;
    bool m_reading = false;
    bool m_again = false;
    int m_builtWidth = -1;
};
