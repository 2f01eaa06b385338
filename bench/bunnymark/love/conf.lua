-- The bunnymark's window: 1280 x 720, no vertical sync, nothing it does not use.
function love.conf(t)
    t.window.title = "bunnymark"
    t.window.width = 1280
    t.window.height = 720
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.video = false
    t.modules.touch = false
end
