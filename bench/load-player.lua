-- wrk script: every connection asks for what one player's start and full update run ask for,
-- in that order and over again. The paths come from the file named by BVT_LOAD_PATHS, one a line.
local paths = {}
for line in io.lines(os.getenv("BVT_LOAD_PATHS")) do
  paths[#paths + 1] = line
end

local next_path = 0

request = function()
  next_path = next_path % #paths + 1
  return wrk.format("GET", paths[next_path])
end
