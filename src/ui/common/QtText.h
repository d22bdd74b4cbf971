#pragma once
// The one conversion between the core's texts and Qt's strings.
//
// The core keeps every text (test and state descriptions, relay names, channel, input and output
// labels, units, the values typed into the editor) as the bytes of the file it came from; tests
// written on other systems hold bytes 0x80-0xFF in the Windows code page of the machine that wrote
// them. Each byte is shown as the Latin-1 character of the same number, so every byte comes back
// unchanged when the text is saved, and a text nobody edited is never rewritten. A character the
// user types that has no byte of its own is stored as "?".
//
// File names are not texts of a file but names in the file system: they go through the file
// system's own encoding (PathToQt, PathFromQt), as do messages that name a file.

#include <QFile>
#include <QString>
#include <string>

namespace kov {

inline QString ToQt(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string FromQt(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline QString PathToQt(const std::string& path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

inline std::string PathFromQt(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace kov
