// Entries tell their cards when their saved flag changes.
#pragma once

#include <QObject>

#include <memory>

class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};

// The notifier of an entry made by the dozen for every search (the word kinds): it is
// made only when something listens (a card, a saved list), so an entry nobody follows
// costs no object of its own, and it goes with the entry.
class LazyChangeNotifier {
public:
    LazyChangeNotifier() = default;
    LazyChangeNotifier(const LazyChangeNotifier &) = delete;
    LazyChangeNotifier &operator=(const LazyChangeNotifier &) = delete;

    // The object whose changed() tells of this entry's changes; made on first use.
    ChangeNotifier *notifier() const
    {
        if (!m_notifier)
            m_notifier = std::make_unique<ChangeNotifier>();
        return m_notifier.get();
    }

protected:
    void notifyChanged()
    {
        if (m_notifier)
            emit m_notifier->changed();
    }

private:
    mutable std::unique_ptr<ChangeNotifier> m_notifier;
};
