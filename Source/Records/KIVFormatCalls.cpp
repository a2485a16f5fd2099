/*
 * Keeps one process-wide table of format module calls, whose movie entries begin as harmless
 * defaults so that callers can invoke them without a null check.
 */
#include "Records/KIVFormatCalls.h"

namespace {

// What each call does before the modules are registered: nothing.
KIVFormatCalls Unregistered() {
  KIVFormatCalls c;
  c.deferMovieStartup = [] {};
  c.shutdownMovies = [] { return int(kKIVOK); };
  return c;
}

KIVFormatCalls& Table() {
  static KIVFormatCalls table = Unregistered();
  return table;
}

template <typename Fn>
void Take(Fn& into, Fn from) {
  if (from) into = from;
}

}  // namespace

void KIVSetFormatCalls(const KIVFormatCalls& calls) {
  KIVFormatCalls& t = Table();
  // Starting over from the defaults keeps a second call from inheriting entries of the first that
  // it leaves null.
  t = Unregistered();
  t.registration = calls.registration;
  t.registrationCount = calls.registration ? calls.registrationCount : 0;
  Take(t.deferMovieStartup, calls.deferMovieStartup);
  Take(t.shutdownMovies, calls.shutdownMovies);
}

const KIVFormatCalls& KIVFormats() { return Table(); }
