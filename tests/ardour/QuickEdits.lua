-- Quick edits of the group's settings on several members. A round is 12 edits 30 ms apart (each in a
-- cycle of its own: Ardour's is 21.3 ms), turn by turn on the group's four members and on Range,
-- Ride and Target, so that each member edits each setting once; the edited member is read back one
-- edit later, as Ardour's control reads it when it shows the new value. Every member must end on each
-- setting's last edit, as Ardour shows it, and apply the last Range (Ride and Target act on a talker
-- only, and the sine is none). An edit lost to a race shows in some rounds only: the four groups A to D
-- play their rounds at once, a quarter of the spacing apart, for four times the rounds in the time.
-- Arguments: the session folder, the number of rounds (60), the time between edits in ms (30).
local A = dofile(os.getenv("KM_ARDOUR_TESTS") .. "/Support.lua")
local rounds = tonumber(arg[2] or "60")
local kEditSeconds = tonumber(arg[3] or "30") / 1000
local kGroups, kMembers, kEdits = 4, 4, 12
local kSettings = { A.range, A.ride, A.target }
-- When the members are read, in seconds after a round's last edit.
local kLooks = { 0.5, 1 }

-- The j-th value (0 to 3) of a setting in round r for group g: apart from the setting's other values
-- in the round, from its last value of the round before and from the other groups' values.
local function value(setting, r, j, g)
  local shift = (r % 6) * 0.5 + g * 0.1
  if setting == A.range then return 2 + 6 * j + shift end -- 2 to 20.8 dB
  if setting == A.ride then return 0.5 + 2.5 * j + shift end -- 0.5 to 10.8 dB
  return -50 + 10 * j + shift -- Target, -50 to -17.2 dB
end

A.run(function(folder)
  A.newSession(folder, "quick-edits")
  local groups, everyone = {}, {}
  for g = 1, kGroups do
    groups[g] = A.addMembers((g - 1) * kMembers + 1, g * kMembers, g - 1)
    for _, name in ipairs(groups[g]) do table.insert(everyone, name) end
  end
  sleep(1.5)
  local lost = 0
  for r = 1, rounds do
    local edits, last, toRead = {}, {}, {}
    for g = 1, kGroups do edits[g], last[g] = {}, {} end
    local start = A.now()
    for i = 0, kEdits do
      for g = 1, kGroups do
        A.sleepUntil(start + (i + (g - 1) / kGroups) * kEditSeconds)
        if toRead[g] then A.get(toRead[g][1], toRead[g][2]) end
        toRead[g] = nil
        if i < kEdits then
          local name, setting = groups[g][i % kMembers + 1], kSettings[i % #kSettings + 1]
          local v = value(setting, r, i // #kSettings, g - 1)
          A.set(name, setting, v)
          toRead[g], last[g][setting] = { name, setting }, v
          table.insert(edits[g], string.format("%s %s := %g", name, A.paramNames[setting], v))
        end
      end
    end
    local edited = A.now()
    local seen, shown = {}, {}
    for _, look in ipairs(kLooks) do
      A.sleepUntil(edited + look)
      for _, setting in ipairs(kSettings) do
        shown[setting] = A.shown(everyone, setting)
        seen[setting] = seen[setting] or {}
        for g = 1, kGroups do
          seen[setting][g] = (seen[setting][g] and (seen[setting][g] .. " | ") or "")
            .. string.format("%g s: %s", look, A.describe(groups[g], shown[setting]))
        end
      end
    end
    local ranges = {}
    for g = 1, kGroups do
      for _, name in ipairs(groups[g]) do ranges[name] = last[g][A.range] end
    end
    local gains = A.applied(everyone, ranges)
    for g = 1, kGroups do
      local wrong = {}
      for _, setting in ipairs(kSettings) do
        if not A.all(groups[g], shown[setting], last[g][setting]) then
          table.insert(wrong, string.format("%s (last %g) shown %s", A.paramNames[setting], last[g][setting],
                                            seen[setting][g]))
        end
      end
      if not A.allApplied(groups[g], gains, last[g][A.range]) then
        table.insert(wrong, string.format("Range applied (dB) %s", A.describe(groups[g], gains, 1)))
      end
      if #wrong > 0 then
        lost = lost + 1
        A.check(string.format("round %d, group %s", r, string.char(64 + g)), false,
                string.format("edits %s; %s", table.concat(edits[g], ", "), table.concat(wrong, "; ")))
      end
    end
  end
  A.check(string.format("%d rounds of %d edits %g ms apart in each of %d groups", rounds, kEdits,
                        kEditSeconds * 1000, kGroups), lost == 0,
          string.format("%d rounds ended on an older value", lost))
end)
