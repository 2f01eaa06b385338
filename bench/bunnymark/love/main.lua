-- The bunnymark scene of bench/bunnymark/bunnymark.cpp: the same sprite,
-- generator, physics and counts. A frame is the event pump, the update, the
-- clear, the draws and the present; after the warm-up frames the measured
-- frames are timed and one line reports the mean milliseconds and draw calls
-- per frame.
--   love bench/bunnymark/love N [warmup] [measured]
local WIDTH, HEIGHT, SIZE = 1280, 720, 32
local GRAVITY, DAMPING = 0.5, 0.85

-- Park-Miller minimal standard generator (exact in doubles).
local seed = 12345
local function random()
    seed = (seed * 16807) % 2147483647
    return seed / 2147483647
end

local function bunnyImage()
    local data = love.image.newImageData(SIZE, SIZE)
    for y = 0, SIZE - 1 do
        for x = 0, SIZE - 1 do
            local dx, dy = x - 16, y - 16
            local a = (dx * dx + dy * dy <= 225) and 1 or 0
            data:setPixel(x, y, (x * 8) / 255, (y * 8) / 255, 200 / 255, a)
        end
    end
    return love.graphics.newImage(data)
end

function love.run()
    local args = love.arg.parseGameArguments(arg)
    local count = tonumber(args[1]) or 10000
    local warmup = tonumber(args[2]) or 30
    local measured = tonumber(args[3]) or 300
    -- Unfiltered, as the engine samples sprites by default.
    love.graphics.setDefaultFilter("nearest", "nearest")
    local image = bunnyImage()
    local xs, ys, vxs, vys = {}, {}, {}, {}
    for i = 1, count do
        xs[i] = random() * (WIDTH - SIZE)
        ys[i] = random() * (HEIGHT - SIZE)
        vxs[i] = random() * 10
        vys[i] = random() * 10 - 5
    end
    local maxX, maxY = WIDTH - SIZE, HEIGHT - SIZE
    local start, calls = 0, 0
    return function()
        for frame = 0, warmup + measured - 1 do
            if frame == warmup then
                start = love.timer.getTime()
                calls = 0
            end
            love.event.pump()
            for _ in love.event.poll() do end
            for i = 1, count do
                local x, y, vy = xs[i] + vxs[i], ys[i] + vys[i], vys[i] + GRAVITY
                if x > maxX then
                    vxs[i] = -vxs[i]
                    x = maxX
                elseif x < 0 then
                    vxs[i] = -vxs[i]
                    x = 0
                end
                if y > maxY then
                    vy = vy * -DAMPING
                    y = maxY
                    if random() > 0.5 then vy = vy - random() * 6 end
                elseif y < 0 then
                    vy = 0
                    y = 0
                end
                xs[i], ys[i], vys[i] = x, y, vy
            end
            love.graphics.origin()
            love.graphics.clear(16 / 255, 32 / 255, 64 / 255)
            for i = 1, count do
                love.graphics.draw(image, xs[i], ys[i])
            end
            calls = calls + love.graphics.getStats().drawcalls
            love.graphics.present()
        end
        local ms = (love.timer.getTime() - start) * 1000
        print(string.format("bunnymark engine=love n=%d ms_per_frame=%.3f draw_calls_per_frame=%.1f", count,
            ms / measured, calls / measured))
        return 0
    end
end
