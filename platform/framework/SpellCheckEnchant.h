// A spelling dictionary of one language, served by the Enchant broker (hunspell, aspell, ...).
// Event thread only: the broker is not thread-safe.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

typedef struct str_enchant_broker EnchantBroker;
typedef struct str_enchant_dict EnchantDict;

class SpellDictionary {
public:
    // The installed dictionary of the language ("en_US", "de"), or null when there is none. The
    // broker starts on the first call; dictionaries stay loaded until the process ends.
    static const SpellDictionary* ForLanguage(const QString& language);

    SpellDictionary(EnchantBroker* broker, EnchantDict* dictionary) : broker_(broker), dictionary_(dictionary) {}
    ~SpellDictionary();
    SpellDictionary(const SpellDictionary&) = delete;
    SpellDictionary& operator=(const SpellDictionary&) = delete;

    bool IsMisspelt(QStringView word) const;
    // The replacements the dictionary proposes, best first.
    QStringList Suggestions(QStringView word) const;

private:
    EnchantBroker* broker_;
    EnchantDict* dictionary_;
};
