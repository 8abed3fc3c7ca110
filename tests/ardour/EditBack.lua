-- Set a value, try another, go back: a sound engineer's commonest move. Range on T01 := a, a wait,
-- T02 := b, the same wait, T03 := a, for waits from 0.07 to 1 s. Every member must end on a, the last
-- edit, as Ardour shows it and as it applies it. Near 0.1 s, T03 takes b over about when its user sets
-- a: several waits there place that edit at different points of the take-over.
-- Arguments: the session folder, the number of members (8).
local A = dofile(os.getenv("KM_ARDOUR_TESTS") .. "/Support.lua")
local count = tonumber(arg[2] or "8")
local kWaits = { 0.07, 0.085, 0.1, 0.115, 0.13, 0.2, 0.3, 0.5, 0.75, 1.0 }
-- When the members are read, in seconds after the last edit: up to 3 s, so that a group that follows
-- the edit and later turns back to an older value fails too.
local kLooks = { 0.25, 0.5, 1, 2, 3 }

A.run(function(folder)
  A.newSession(folder, "edit-back")
  local names = A.addMembers(1, count)
  sleep(1.5)
  for n, wait in ipairs(kWaits) do
    local a, b = 2.5 * n + 0.5, 2.5 * n + 1.5 -- values no earlier case used
    A.set("T01", A.range, a)
    sleep(wait)
    A.set("T02", A.range, b)
    sleep(wait)
    local edited = A.now()
    A.set("T03", A.range, a)
    local seen, shown = {}, nil
    for _, look in ipairs(kLooks) do
      A.sleepUntil(edited + look)
      shown = A.shown(names, A.range)
      table.insert(seen, string.format("%g s: %s", look, A.describe(names, shown)))
    end
    local gains = A.applied(names, a)
    A.check(string.format("T01 := %g, T02 := %g, T03 := %g, %g s apart", a, b, a, wait),
            A.all(names, shown, a) and A.allApplied(names, gains, a),
            string.format("Range shown %s; applied (dB) %s", table.concat(seen, " | "), A.describe(names, gains, 1)))
    -- One edit on another member ends any split before the next case.
    A.set(names[count], A.range, 29.9 - n)
    sleep(1.5)
  end
end)
