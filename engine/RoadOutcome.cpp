/*
 * Builds outcomes from refusals, keeps the first step failure that gives a reason, and picks the
 * end page's heading.
 */
#include "RoadOutcome.h"

RoadOutcome RoadOutcome::FromRefusal(const RoadRefusal& refusal)
{
    RoadOutcome outcome;
    // Only NothingToUninstall maps to NothingToDo, which Success counts as success with exit
    // status 0; every other refusal is Refused, with exit status 1.
    outcome.result = refusal.kind == RoadRefusal::Kind::NothingToUninstall ? RoadResult::NothingToDo
                                                                           : RoadResult::Refused;
    outcome.refusal = refusal;
    return outcome;
}

bool StepVerdicts::Report(bool succeeded, const FileError& reason)
{
    // A failure with an empty reason still marks the road failed but leaves m_first open for a
    // later step's reason; succeeded is returned so the call can sit inline in a condition.
    if (!succeeded) {
        m_failed = true;
        if (!m_first.Failed() && reason.Failed())
            m_first = reason;
    }
    return succeeded;
}

QString RoadOutcome::Heading(const RoadPlan& plan) const
{
    return Heading(plan.Choices());
}

QString RoadOutcome::Heading(const RoadChoices& choices) const
{
    // A refusal's own text comes first, then the failure heading, then the program and verb.
    if (refusal)
        return refusal->text;
    if (!Success())
        return QStringLiteral("Error occured during Installation");
    if (choices.program == RoadProgram::PowerPoint)
        return QStringLiteral("Lumora Toolbar will be available the next time you open PowerPoint®");
    return choices.verb == RoadVerb::Uninstall ? QStringLiteral("Uninstallation Successful")
                                                      : QStringLiteral("Installation Successful");
}
