#pragma once
// The exit status of every program: talovue, taloedit, taloxe and taloset
// end with one of these, as their help and man pages say and as the
// diskettes' starter INSTALLE and the teachers' scripts read them.
//
//   0  Ok          what was asked is done (the window was closed; the
//                  installation is finished: "Installation terminée")
//   1  Failed      a failure was reported (a file unreadable or not written,
//                  the screen not reached, the window library missing;
//                  taloset: "Erreur à l'installation"; taloxe --recover: the
//                  answer file not made again)
//   1  Partial     taloedit: a question was left aside by an import or an
//                  export (the same number as Failed: scripts test for 0)
//   2  UsageError  bad arguments or settings (an unknown option, a missing
//                  file name, a bad drive map)

namespace talora::exitstatus {

enum ExitStatus : int {
    Ok = 0,
    Failed = 1,
    Partial = 1,
    UsageError = 2,
};

} // namespace talora::exitstatus
