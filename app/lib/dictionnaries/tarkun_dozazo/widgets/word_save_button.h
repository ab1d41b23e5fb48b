// The bookmark of an opened word card. Saving takes effect at once (the favourites held
// in memory, the entry's flag and the icon), while the back-end call runs on its own;
// removing asks for confirmation first and then does the same.
#pragma once

#include "lib/models/custom_word.h"
#include "lib/models/dunhaver_word.h"
#include "lib/models/tarkun_word.h"

#include <QAbstractButton>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class WordSaveButton : public QAbstractButton {
    Q_OBJECT
public:
    // The press effect before a tap acts: 150 ms on a saved entry, 200 ms otherwise.
    static constexpr int kSavedBounceMs = 150;
    static constexpr int kUnsavedBounceMs = 200;

    explicit WordSaveButton(std::shared_ptr<TarkunWord> entry, QWidget *parent = nullptr);
    explicit WordSaveButton(std::shared_ptr<DunhaverWord> entry, QWidget *parent = nullptr);
    explicit WordSaveButton(std::shared_ptr<CustomWord> entry, QWidget *parent = nullptr);

    bool isSaved() const { return m_isSaved(); }
    int typeOfFavourite() const { return m_type; }
    qint64 entryId() const { return m_id; }
    // True from a tap until what it started on this button is over.
    bool isBusy() const { return m_busy; }

    QSize sizeHint() const override { return {40, 40}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The entry is kept alive by the button; its notifier tells the button of changes.
    WordSaveButton(std::shared_ptr<const void> entry, ChangeNotifier *notifier, qint64 id, int type,
                   std::function<bool()> isSaved, std::function<void(bool)> changeIsSaved, QWidget *parent);
    void tapped();
    void save();
    QCoro::Task<> confirmRemoval();

    std::shared_ptr<const void> m_entry;
    qint64 m_id;
    int m_type;
    std::function<bool()> m_isSaved;
    std::function<void(bool)> m_changeIsSaved;
    double m_scale = 1.0;
    bool m_busy = false;
};
