#pragma once

#include <QStringList>

#include "ui/files/FilesContext.h"
#include "ui/files/MailComposer.h"

namespace korvane {

// Hands a message to the mail program. When the program cannot open a composer (no e-mail
// program is set up), an alert over `context.host` says so and offers to show the file in
// its folder (the audio made for it, else the first attachment), so the user can attach it by hand;
// files in `madeForMessage` (audio converted only for this message) are removed when the user
// declines. `usage` names the action in the usage log (a literal: "share email"). Main thread only.
namespace mailhandoff {

void send(const FilesContext& context, const MailComposer::Message& message, const char* usage,
          const QStringList& madeForMessage);

// The alert's message.
QString noMailProgramMessage();

}  // namespace mailhandoff
}  // namespace korvane
