// The card of a proverb: its text, its translation in the interface language, and the
// save and share chips.
#pragma once

#include "lib/models/proverb.h"

#include <QFrame>

#include <memory>

class QLabel;
namespace entry_parts { class ActionChip; }

class ProverbWidget : public QFrame {
    Q_OBJECT
public:
    explicit ProverbWidget(std::shared_ptr<Proverb> proverb, QWidget *parent = nullptr);

    const std::shared_ptr<Proverb> &proverb() const { return m_proverb; }
    entry_parts::ActionChip *saveChip() const { return m_save; }
    entry_parts::ActionChip *shareChip() const { return m_share; }

    // The shared text: the proverb, its translation in the interface language and the
    // web-site link, two line breaks apart.
    static QString shareText(const Proverb &proverb, const QString &link);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Recomputes the saved flag from the favourites held in memory and redraws.
    void build();
    void onSaveTapped();

    std::shared_ptr<Proverb> m_proverb;
    QLabel *m_kic = nullptr;
    QLabel *m_translation = nullptr;
    entry_parts::ActionChip *m_save = nullptr;
    entry_parts::ActionChip *m_share = nullptr;
    QColor m_builtColor;
    bool m_confirming = false;
};
