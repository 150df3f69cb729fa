// Version text and console output.
#include "Version.h"

#include <QString>

#include <cstdio>
#include <utility>

#ifndef HALVEX_VERSION_TEXT
#define HALVEX_VERSION_TEXT "0.0.0.0"
#endif

namespace hvx::app {

const char* VersionText()
{
    return HALVEX_VERSION_TEXT;
}

namespace {

OutputSink& sink()
{
    static OutputSink installed;
    return installed;
}

} // namespace

OutputSink SetOutputSink(OutputSink replacement)
{
    OutputSink previous = std::move(sink());
    sink() = std::move(replacement);
    return previous;
}

void Print(const QString& text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace hvx::app
