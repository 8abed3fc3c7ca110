-- What the Ardour scenarios share, loaded by each with
--   local A = dofile(os.getenv("KM_ARDOUR_TESTS") .. "/Support.lua")
-- A scenario runs its body through A.run, reports each case with A.check and notes figures with A.note;
-- tests/ardour/run prints those lines and passes when the last one is "RESULT: OK".
--
-- The members are mono tracks named T01, T02, ..., each with the plug-in as its first insert, in group A
-- (the default), monitoring its input: the Dummy backend's sine at -18 dBFS. Every member's Voice Floor
-- stands at its top (0 dB), set before it hears anything. Left at its default, the gain a member applies
-- against that sine is not Range: whether its tone detector flags the sine differs from member to member
-- and run to run, a member that leads stays at 0 dB, and one whose detector misses the sine applies its
-- share of the group, anywhere from 0 to -9 dB in a group of eight, whatever Range says. Below its Voice
-- Floor nobody speaks, nobody leads and every member is pulled down by the full Range: each applies
-- exactly -Range, for every Range from 0 to 30 dB, within half a second of a change.
io.stdout:setvbuf("no")

local A = {}

A.pluginName = "Kestrovan-mixer"
-- Parameter indices, as Ardour numbers them (the VST3 parameter IDs).
A.range, A.group, A.ride, A.target, A.voiceFloor = 1, 2, 5, 6, 8
A.paramNames = { [1] = "Range", [5] = "Ride", [6] = "Target" }
-- Two shown values closer than this are one value: the parameters step by 0.1.
local kSameValue = 0.01
-- An applied gain within this of -Range is Range applied: the scenarios' values of Range lie 0.5 dB or
-- more apart. A settled gain reads to 0.01 dB, but on a busy machine now and then a few tenths of a dB
-- off for a window: a member off by more is read again, up to kGainWindows windows, and its reading
-- nearest -Range counts (a gain that is wrong stays wrong in every window).
local kAppliedToleranceDb, kGainWindows = 0.25, 3
-- A meter needs a few cycles to see a new meter point; a peak, a few periods of the sine.
local kMeterSettleSeconds, kPeakSeconds = 0.3, 0.3

local failures = {}
-- The meter point each member's meter was set to last, and each member's input level (see A.applied). A
-- reopened session's tracks are new ones, wired to the backend's inputs anew: both are found again.
local meterPoints, inputDb = {}, {}

function A.now() return ARDOUR.LuaAPI.monotonic_time() / 1e6 end
function A.sleepUntil(t)
  local left = t - A.now()
  if left > 0 then sleep(left) end
end
function A.note(text) print("NOTE " .. text) end
function A.check(case, ok, detail)
  print(string.format("CHECK %s: %s%s", case, ok and "OK" or "FAIL", detail and ("; " .. detail) or ""))
  if not ok then table.insert(failures, case) end
  return ok
end

-- Runs the scenario's body (given the session folder), turns a Lua error into a failed check, closes the
-- session and prints the verdict. Lua keeps references to Ardour's objects: they are dropped first.
function A.run(body)
  local ok, err = pcall(body, arg[1])
  if not ok then A.check("scenario", false, tostring(err)) end
  collectgarbage("collect")
  collectgarbage("collect")
  pcall(close_session)
  print(#failures == 0 and "RESULT: OK" or ("RESULT: FAIL " .. table.concat(failures, "; ")))
end

function A.newSession(folder, name)
  AudioEngine:set_backend("None (Dummy)", "", "")
  AudioEngine:set_device_name("Sine Wave")
  AudioEngine:set_sample_rate(48000)
  AudioEngine:set_buffer_size(1024)
  assert(create_session(folder, name, 48000), "Ardour could not create the session")
end

-- Saves the session, closes it and opens it again; returns the time at which it is open.
function A.reopen(folder, name)
  assert(Session:save_state("", false, false, false, false, false) == 0, "Ardour could not save the session")
  collectgarbage("collect")
  collectgarbage("collect")
  close_session()
  assert(load_session(folder, name), "Ardour could not open the saved session again")
  meterPoints, inputDb = {}, {}
  return A.now()
end

-- The plug-in on member `name`.
local function insert(name)
  local route = Session:route_by_name(name)
  assert(not route:isnil(), "no track " .. name)
  local plugin = route:nth_plugin(0)
  assert(not plugin:isnil(), "no plug-in on " .. name)
  return plugin:to_insert()
end

-- A parameter as Ardour shows it, and a change of it as made on Ardour's own control.
function A.get(name, index) return ARDOUR.LuaAPI.get_processor_param(insert(name), index) end
function A.set(name, index, value)
  assert(ARDOUR.LuaAPI.set_processor_param(insert(name), index, value),
         string.format("Ardour refused %s := %g on %s", A.paramNames[index] or index, value, name))
end

-- Adds members T<first> to T<last> in group `group` (0 to 3 for A to D; 0 by default); returns their
-- names. The group and the Voice Floor are set before the member hears anything.
function A.addMembers(first, last, group)
  local names = {}
  for i = first, last do
    local name = string.format("T%02d", i)
    local track = Session:new_audio_track(1, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
                                          ARDOUR.TrackMode.Normal, true):front()
    local plugin = ARDOUR.LuaAPI.new_plugin(Session, A.pluginName, ARDOUR.PluginType.VST3, "")
    assert(not plugin:isnil(), "Ardour could not make the plug-in for " .. name)
    assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "Ardour could not add the plug-in to " .. name)
    assert(ARDOUR.LuaAPI.set_processor_param(plugin, A.voiceFloor, 0), "Voice Floor refused on " .. name)
    assert(ARDOUR.LuaAPI.set_processor_param(plugin, A.group, group or 0), "Group refused on " .. name)
    track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
    table.insert(names, name)
  end
  return names
end

-- Each member's peak level in dB at a meter point, over kPeakSeconds.
local function peaks(names, point)
  local moved = false
  for _, name in ipairs(names) do
    if meterPoints[name] ~= point then
      Session:route_by_name(name):set_meter_point(point)
      meterPoints[name], moved = point, true
    end
  end
  if moved then sleep(kMeterSettleSeconds) end
  for _, name in ipairs(names) do Session:route_by_name(name):peak_meter():reset_max() end
  sleep(kPeakSeconds)
  local levels = {}
  for _, name in ipairs(names) do
    levels[name] = Session:route_by_name(name):peak_meter():meter_level(0, ARDOUR.MeterType.MeterMaxPeak)
  end
  return levels
end

-- The gain each member applies, in dB: its level after the fader (at 0 dB) against its input's. The input
-- is measured once per member and session; after that the meters stay after the fader. With `range` (one
-- Range for all, or name -> Range), a member whose gain is not -Range is read again (see kGainWindows).
function A.applied(names, range)
  local unknown = {}
  for _, name in ipairs(names) do
    if not inputDb[name] then table.insert(unknown, name) end
  end
  if #unknown > 0 then
    for name, level in pairs(peaks(unknown, ARDOUR.MeterPoint.MeterInput)) do
      assert(level > -60, string.format("%s hears no sine (its input peaks at %.1f dB)", name, level))
      inputDb[name] = level
    end
  end
  local function want(name) return type(range) == "table" and range[name] or range end
  local gains, read = {}, names
  for _ = 1, kGainWindows do
    for name, level in pairs(peaks(read, ARDOUR.MeterPoint.MeterPostFader)) do
      local gain = level - inputDb[name]
      if not gains[name] or (range and math.abs(gain + want(name)) < math.abs(gains[name] + want(name))) then
        gains[name] = gain
      end
    end
    if not range then break end
    read = {}
    for _, name in ipairs(names) do
      if math.abs(gains[name] + want(name)) > kAppliedToleranceDb then table.insert(read, name) end
    end
    if #read == 0 then break end
  end
  return gains
end

-- What every member shows of parameter `index`: name -> value.
function A.shown(names, index)
  local values = {}
  for _, name in ipairs(names) do values[name] = A.get(name, index) end
  return values
end

-- Whether every member's value lies within `tolerance` of `want`.
function A.all(names, values, want, tolerance)
  for _, name in ipairs(names) do
    if math.abs(values[name] - want) > (tolerance or kSameValue) then return false end
  end
  return true
end
function A.allApplied(names, gains, range) return A.all(names, gains, -range, kAppliedToleranceDb) end

-- "20.50 on T01 T03-T08, 21.50 on T02": the members by value, each value to `decimals` places (2).
function A.describe(names, values, decimals)
  local format = "%." .. (decimals or 2) .. "f"
  local order, members = {}, {}
  for i, name in ipairs(names) do
    local key = string.format(format, values[name])
    key = key:gsub("^%-(0%.?0*)$", "%1") -- no "-0.00"
    if not members[key] then
      members[key] = {}
      table.insert(order, key)
    end
    table.insert(members[key], i)
  end
  local parts = {}
  for _, key in ipairs(order) do
    local list, i, picked = {}, 1, members[key]
    while i <= #picked do
      local j = i
      while j < #picked and picked[j + 1] == picked[j] + 1 do j = j + 1 end
      table.insert(list, j > i and (names[picked[i]] .. "-" .. names[picked[j]]) or names[picked[i]])
      i = j + 1
    end
    table.insert(parts, key .. " on " .. table.concat(list, " "))
  end
  return table.concat(parts, ", ")
end

return A
