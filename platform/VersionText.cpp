/*
 * Joins the program name, the build's version and two fixed lines into one text.
 */
#include "platform/VersionText.h"

#include "KorvaBuildInfo.h"

std::string VersionText(std::string_view program) {
    std::string text(program);
    text.append(" ").append(korva::kVersion).append("\n");
    text.append(kCopyrightLine).append("\n");
    text.append(kLicenceLine).append("\n");
    return text;
}
