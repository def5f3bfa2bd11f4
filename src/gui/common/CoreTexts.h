#pragma once

#include "core/model/LinkRow.h"
#include "core/model/Verdict.h"
#include "core/results/CheckResult.h"

#include <QString>

#include <functional>

namespace quorvel {

// The texts the core makes that the window shows, in the user's language. The core keeps its
// English words for the command line and for files (exports, reports); the window translates them
// here, at display. Without a translation each returns exactly the core's text.

// The verdict's word ("broken", ...); empty for None.
QString shownVerdict(Verdict verdict);

// The check summary line ("Checked N links: ..."), shaped as checkSummary().
QString shownCheckSummary(const LinkRows &rows, SummaryParts parts = SummaryParts::Every);
QString shownCheckSummaryOf(const std::function<qint64(Verdict)> &count, SummaryParts parts = SummaryParts::Every);

// A link's type ("Internal", "External"); any other text unchanged.
QString shownLinkType(const QString &type);

// A reason the core gives why a link or page got no (usable) answer: "Could not resolve host", "No
// data received for 5000 ms", "Could not connect: <the system's words>", ... Numbers, addresses and
// the words of other libraries after a colon stay as they are; a text the core does not make is
// returned unchanged.
QString shownReason(const QString &reason);

// A web tool's menu caption (webToolCaption(), checkIndexCaption(), ...): descriptions are
// translated, the names of services ("Google", "Wayback Machine") stay.
QString shownWebToolCaption(const QString &caption);

} // namespace quorvel
