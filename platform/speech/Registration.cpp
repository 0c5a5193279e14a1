/*
 * Describes the speech classes to the runtime, with each property's type and each method's
 * signature, and registers them at start. Methods called on the class are marked with the
 * attribute pair Shared.
 */
#include "Speech.h"

namespace {

// The signature is kept exactly as written: the parameter list, then an optional return type.
// shared adds the attribute {"Shared", ""}.
MemberDescription Method(std::string name, std::string signature, bool shared = false) {
    MemberDescription member;
    member.kind = MemberDescription::Kind::Method;
    member.name = std::move(name);
    member.signature = std::move(signature);
    if (shared) member.attributes.push_back({"Shared", ""});
    return member;
}

MemberDescription Property(std::string name, std::string type) {
    MemberDescription member;
    member.kind = MemberDescription::Kind::Property;
    member.name = std::move(name);
    member.signature = std::move(type);
    return member;
}

// The voice class derives from Object and exposes only three String properties, no methods.
ClassDescription VoiceClass() {
    return {NSVoiceMBS::kClassName, Object::kClassName,
            {Property("Identifier", "String"), Property("Name", "String"), Property("Language", "String")},
            {}};
}

ClassDescription SynthesizerClass() {
    // startSpeakingString is listed twice, once for each overload. The entries marked shared are
    // the static members declared in Speech.h.
    return {NSSpeechSynthesizerMBS::kClassName,
            Object::kClassName,
            {Method("Constructor", "(  )"),
             Method("setVoice", "( String ) as Boolean"),
             Method("voice", "(  ) as String"),
             Method("startSpeakingString", "( String ) as Boolean"),
             Method("startSpeakingString", "( String, FolderItem ) as Boolean"),
             Method("isSpeaking", "(  ) as Boolean"),
             Method("stopSpeaking", "(  )"),
             Method("isAnyApplicationSpeaking", "(  ) as Boolean", true),
             Method("availableVoicesCount", "(  ) as Integer", true),
             Method("availableVoice", "( Integer ) as String", true),
             Method("attributesForVoice", "( String ) as NSVoiceMBS", true)},
            {}};
}

}  // namespace

// The voice class is registered first. The synthesizer's attributesForVoice signature returns
// NSVoiceMBS.
void _RuntimeInitExternalClasses() {
    RuntimeRegisterClass(VoiceClass());
    RuntimeRegisterClass(SynthesizerClass());
}

// Nothing to bind at start: the engines, their voices and the sound output are loaded when first
// used (EngineLibraries.h), which keeps start-up fast.
void _InitPluginEntrypoints() {}
