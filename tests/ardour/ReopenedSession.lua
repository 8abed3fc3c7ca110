-- An edit right after a saved session is opened again. A group of 16 is made and edited once, then the
-- session is saved, closed and opened again, twice; Range is edited on T01 0.5 s after the first
-- opening and 1 s after the second. Every member must show each edit within half a second (members
-- follow within about 0.1 s, in a new session as in a reopened one, also on two busy cores), still show it
-- 3 s after it, and apply it.
--
-- Sixteen members: with more, Ardour itself runs no track at all for a while after opening a session
-- (its butler thread refills every track's playback buffer first; with 64 tracks from about 0.5 s to
-- 2 or 3 s after the opening, longer on a busy machine), and no plug-in can follow without being run.
-- With 16 that work is done before the session is open, so a longer time is the plug-in's.
-- Arguments: the session folder, the number of members (16).
local A = dofile(os.getenv("KM_ARDOUR_TESTS") .. "/Support.lua")
local count = tonumber(arg[2] or "16")
local kFollowSeconds, kWatchSeconds, kPollSeconds = 0.5, 3.0, 0.02
local kSession = "reopened"

-- Range := value on T01; every member is read every kPollSeconds for kWatchSeconds.
local function editAndFollow(case, names, value)
  local before = A.describe(names, A.shown(names, A.range))
  local edited = A.now()
  A.set(names[1], A.range, value)
  local timeline, described, followed = {}, nil, nil
  repeat
    sleep(kPollSeconds)
    local t = A.now() - edited
    local shown = A.shown(names, A.range)
    if not A.all(names, shown, value) then
      followed = nil -- not yet, or a member turned away again
    elseif not followed then
      followed = t
    end
    local now = A.describe(names, shown)
    if now ~= described then table.insert(timeline, string.format("%.2f s: %s", t, now)) end
    described = now
  until t >= kWatchSeconds
  local gains = A.applied(names, value)
  A.note(string.format("%s: %d members follow %s", case, #names,
                       followed and string.format("in %.3f s", followed) or "not all"))
  A.check(case, followed ~= nil and followed <= kFollowSeconds and A.allApplied(names, gains, value),
          string.format("Range before %s; T01 := %g; shown %s; applied (dB) %s", before, value,
                        table.concat(timeline, " | "), A.describe(names, gains, 1)))
end

A.run(function(folder)
  A.newSession(folder, kSession)
  local names = A.addMembers(1, count)
  sleep(1.5)
  editAndFollow("new session, an edit", names, 12.5)
  for n, delay in ipairs({ 0.5, 1.0 }) do
    local opened = A.reopen(folder, kSession)
    A.sleepUntil(opened + delay)
    editAndFollow(string.format("reopened, an edit %g s after", delay), names, 12.5 + 2 * n)
  end
end)
