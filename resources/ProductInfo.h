// The product information box ("~Über..."): its paragraphs, each followed by
// an empty line in the box.
#pragma once

namespace tempul {

inline constexpr const char* kProductInfoParagraphs[] = {
    "TEMPUL - Version 19.1.1996",
    "Ursprünglich von NEMOX für OS/2 geschrieben; Linux-Fassung mit Qt 6 von den "
    "Entwicklern des TEMPUL-Projekts.",
    "Decodierung der Atomzeit-Aussendung des Senders DCF-77.\n"
    "Die Signalauswertung erfolgt an einem einstellbaren Portbit.",
    "Dieses Programm darf frei benutzt und weitergegeben werden. Es wird ohne jede "
    "Gewährleistung geliefert: für die Richtigkeit der gestellten Uhrzeit und für Schäden "
    "durch ihren Gebrauch wird nicht gehaftet.",
};

}  // namespace tempul
