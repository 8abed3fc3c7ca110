-- A user's edit on a member while that very member takes another member's edit over. Range on T02 := a
-- (Ardour's control) right after an audio cycle ends, then T01 := b an offset later. T01 takes a over and
-- reports it to Ardour in the output changes of its fourth cycle after T02's edit, now and then its fifth
-- (T02 publishes a in its next cycle, T01's blocks find it standing three cycles in a row, T01's own
-- timer takes it over, T01's next process call reports it). The offsets, 2 to 9 cycles give or take under
-- a millisecond (43 to 193 ms), place b before, in and after the cycle of the report; most fall at the
-- end of the fourth and fifth cycles, where b can come while that cycle runs, after Ardour has handed T01
-- its input and before it takes the report: the report then overwrites Ardour's copy of b with a until
-- Ardour hands b to T01 in the next cycle, and a read in between hands a back to T01 while b is on its
-- way. Ardour reads T01 right after the edit or up to 12 ms later (another wait each round), then every
-- few ms, as its control does when it shows a value: each read hands Ardour's copy back to the plug-in
-- when it is marked, before or after the report. Every member must then show b, as Ardour shows it, and
-- apply it: one that shows a value and applies another is out of step with its host. Each round's values
-- differ from the round before's, so that a stale value shows.
-- Arguments: the session folder, the number of rounds (64), the number of members (8).
local A = dofile(os.getenv("KM_ARDOUR_TESTS") .. "/Support.lua")
local rounds = tonumber(arg[2] or "64")
local count = tonumber(arg[3] or "8")
local kCycleSeconds = 1024 / 48000 -- Support's session: 1,024-frame cycles at 48 kHz
-- T01's edit in cycles after T02's, taken in turn (the report's cycles, 4 and 5, most often), moved by
-- a phase from kPhaseSeconds[1] (earlier) to kPhaseSeconds[2] (later) that the golden ratio's multiples
-- spread, each round's away from the last. Counted from the end of the cycle before T02's edit, a
-- cycle's end comes up to half a millisecond late: T01's report lands just before it.
local kCycles = { 4, 2, 4, 5, 4, 3, 4, 5, 4, 6, 4, 7, 5, 4, 8, 9 }
local kPhaseSeconds = { -0.0002, 0.0006 }
-- Ardour's first read of T01 after its edit, in turn, then one every kReadSeconds for kReadingSeconds;
-- every member is read kSettleSeconds after the edit (the group agrees within half a second of an edit).
local kFirstReads = { 0, 0.004, 0.008, 0.012 }
local kReadSeconds, kReadingSeconds, kSettleSeconds = 0.003, 0.2, 0.6

-- Round r's values, a then b: steps of 3.7 dB over 1 to 27.9 dB, so that a, b and the round before's two
-- lie 0.7 dB or more apart.
local function value(k) return (10 + (37 * k) % 270) / 10 end

A.run(function(folder)
  A.newSession(folder, "edit-during-take-over")
  local names = A.addMembers(1, count)
  local engine = Session:engine()
  sleep(1.5)
  local outOfStep, overtaken, started = {}, {}, A.now()
  for r = 1, rounds do
    local a, b = value(2 * r), value(2 * r + 1)
    local cycles, firstRead = kCycles[(r - 1) % #kCycles + 1], kFirstReads[(r - 1) % #kFirstReads + 1]
    local phase = kPhaseSeconds[1] + (r * 0.6180339887) % 1 * (kPhaseSeconds[2] - kPhaseSeconds[1])
    local offset = cycles * kCycleSeconds + phase
    -- The engine's count of processed frames moves as a cycle ends.
    local frames, waited = engine:processed_samples(), A.now()
    while engine:processed_samples() == frames do
      assert(A.now() - waited < 1, "Ardour runs no audio cycles")
    end
    local t0 = A.now()
    A.set("T02", A.range, a)
    A.sleepUntil(t0 + offset - 0.002)
    while A.now() < t0 + offset do end -- to the tenth of a millisecond
    local edited = A.now()
    A.set("T01", A.range, b)
    local case = string.format("round %d: T02 := %g, T01 := %g %.1f ms later, read from %g ms", r, a, b,
                               (edited - t0) * 1000, firstRead * 1000)
    A.sleepUntil(edited + firstRead)
    local reportAfter = false
    repeat
      -- Ardour's copy turns to a after the edit only when the report overwrites it.
      if math.abs(A.get("T01", A.range) - a) < 0.01 then reportAfter = true end
      sleep(kReadSeconds)
    until A.now() - edited >= kReadingSeconds
    if reportAfter then table.insert(overtaken, string.format("%.1f", (edited - t0) * 1000)) end
    A.sleepUntil(edited + kSettleSeconds)
    local shown = A.shown(names, A.range)
    local gains = A.applied(names, b)
    if not (A.all(names, shown, b) and A.allApplied(names, gains, b)) then
      table.insert(outOfStep, string.format("%.1f", (edited - t0) * 1000))
      A.check(case, false, string.format("the report %s the edit; Range shown %s; applied (dB) %s",
                                         reportAfter and "came after" or "did not come after",
                                         A.describe(names, shown), A.describe(names, gains, 1)))
    end
  end
  local function listed(offsets) return #offsets > 0 and (table.concat(offsets, ", ") .. " ms") or "none" end
  A.note(string.format("%d rounds in %.1f s; T01's take-over reached Ardour after T01's edit in %d rounds (at %s);"
                         .. " out of step at %s", rounds, A.now() - started, #overtaken, listed(overtaken),
                       listed(outOfStep)))
  A.check(string.format("%d rounds of T02 := a, T01 := b 2 to 9 cycles later", rounds), #outOfStep == 0,
          string.format("%d rounds ended out of step", #outOfStep))
end)
