/*
 * Serves spelling dictionaries from one Enchant broker, which is created on the first ForLanguage
 * call and kept with a cache keyed by language name. Each SpellDictionary owns one Enchant
 * dictionary and frees it through its broker.
 */
#include "SpellCheckEnchant.h"

#include <enchant.h>

#include <map>
#include <memory>

namespace {

// The one broker of the process, with the dictionaries asked for so far (null where a language
// has none, so that it is not looked for again). The dictionaries go before the broker.
class Broker {
public:
    const SpellDictionary* Dictionary(const QString& language) {
        auto found = dictionaries_.find(language);
        // A miss stores whatever Request gives, null included, so each language is requested from
        // Enchant at most once.
        if (found == dictionaries_.end()) found = dictionaries_.emplace(language, Request(language)).first;
        return found->second.get();
    }

private:
    std::unique_ptr<SpellDictionary> Request(const QString& language) {
        // A broker that failed to start, or an empty language, gives null without asking Enchant.
        if (!broker_ || language.isEmpty()) return nullptr;
        EnchantDict* dictionary = enchant_broker_request_dict(broker_.get(), language.toUtf8().constData());
        return dictionary ? std::make_unique<SpellDictionary>(broker_.get(), dictionary) : nullptr;
    }

    // Members are destroyed in reverse order of declaration, so dictionaries_ is emptied before
    // broker_ is freed.
    std::unique_ptr<EnchantBroker, decltype(&enchant_broker_free)> broker_{enchant_broker_init(), &enchant_broker_free};
    std::map<QString, std::unique_ptr<SpellDictionary>> dictionaries_;
};

}  // namespace

const SpellDictionary* SpellDictionary::ForLanguage(const QString& language) {
    static Broker broker;
    return broker.Dictionary(language);
}

SpellDictionary::~SpellDictionary() { enchant_broker_free_dict(broker_, dictionary_); }

bool SpellDictionary::IsMisspelt(QStringView word) const {
    const QByteArray utf8 = word.toUtf8();
    // Enchant returns 0 for a known word and a negative number on error, so an error counts as
    // correctly spelt.
    return enchant_dict_check(dictionary_, utf8.constData(), utf8.size()) > 0;
}

QStringList SpellDictionary::Suggestions(QStringView word) const {
    const QByteArray utf8 = word.toUtf8();
    size_t count = 0;
    char** suggestions = enchant_dict_suggest(dictionary_, utf8.constData(), utf8.size(), &count);
    QStringList result;
    for (size_t i = 0; i < count; ++i) result.append(QString::fromUtf8(suggestions[i]));
    if (suggestions) enchant_dict_free_string_list(dictionary_, suggestions);
    return result;
}
