#version 440
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 pictureCoord;
layout(location = 2) in float shadeIn;
layout(location = 0) out vec2 pictureAt;
layout(location = 1) out float shade;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 background;
};

out gl_PerVertex { vec4 gl_Position; };

void main()
{
    pictureAt = pictureCoord;
    shade = shadeIn;
    gl_Position = qt_Matrix * qt_Vertex;
}
